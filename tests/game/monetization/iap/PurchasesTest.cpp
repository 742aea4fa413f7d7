// Purchases in the headless game against the real fizzblast-server, paid through the desktop host's
// sandbox sheet: the catalogue's order, what a pack shows and what it credits, goods waiting at the
// start, goods of several orders in one delivery, credits saved before anything else happens, the
// remove-ads dialog (empty catalogue, buying, restoring), a cancelled payment, and a purchase paid
// while the game was gone.

#include <sstream>

#include "game/client/Defines.h"
#include "game/monetization/iap/AdblockDialog.h"
#include "game/monetization/iap/MenuCurrencyShop.h"
#include "tests/game/monetization/iap/IapTestSupport.h"

namespace GameClient::Testing {
namespace {

using GameUI::AdblockDialog;
using GameUI::CurrencyItem;
using GameUI::MenuCurrencyShop;
using GameUI::WaitingDialog;

// Tests follow one order: products and switches are written into Db() first, then the server
// starts on that file, then a Run plays against it. DataDir and FizzServer are declared ahead of
// Run, so the game is destroyed while both still exist.
class PurchasesTest : public IapTest {
 protected:
  // The gem shop through the top bar's gem button, with its list filled.
  static MenuCurrencyShop* OpenGemShop(Run& run) {
    // An ASSERT inside Tap returns only from Tap, not from here, so a failed tap shows up as a
    // null shop. That is why callers check the returned pointer before using it.
    run.Tap(Run::TopBar(), "Bar/Gems");
    MenuCurrencyShop* shop = MenuCurrencyShop::Ins;
    if (!shop) return nullptr;
    if (!run.StepUntil([shop] { return !shop->loading(); })) return nullptr;
    run.game.host().Step();
    return shop;
  }
  // Joins each row's count and price in display order, as in "x 550 $ 4.99", so a single vector
  // comparison checks the texts and their order together.
  static std::vector<std::string> Counts(MenuCurrencyShop& shop) {
    std::vector<std::string> counts;
    for (CurrencyItem* item : shop.Items()) counts.push_back(item->txtCount->text + " " + item->txtPrice->text);
    return counts;
  }
  // Taps the pack's buy button, then Pay on the sheet, and waits for the purchase's tip.
  static void Buy(Run& run, CurrencyItem* item) {
    ASSERT_NE(item, nullptr);
    run.Tap(item, "Buy");
    // Pay returns once the sheet has closed, which is earlier than the end of the purchase; the
    // tip marks that end. The wait accepts any visible tip, so none may be showing when Buy is
    // called.
    ASSERT_TRUE(run.Pay());
    ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  }
  // Returns null when the map is not up or the dialog did not open. It does not wait for a
  // catalogue, so a test can open the dialog with no products at all.
  static AdblockDialog* OpenAdblock(Run& run) {
    GameUI::LevelBoard* map = GameRun::Find<GameUI::LevelBoard>();
    if (!map) return nullptr;
    run.game.host().Step();
    run.Tap(map, "Left/VIP");
    return AdblockDialog::Ins;
  }
  // The id of the newest order of the device the service holds with that status.
  std::string NewestOrder(const char* status) {
    // The answer is read as "order" followed by the id. Any other first word, or no output,
    // becomes an empty string, which the tests compare against to say that no such order exists.
    fizztest::AdminRun run = FizzServer::Admin(Db(), {"orders", "--status", status, "--udid", Udid(), "--limit", "1"});
    std::istringstream out(run.out);
    std::string word, id;
    out >> word >> id;
    return word == "order" ? id : std::string();
  }
};

TEST_F(PurchasesTest, TheCatalogueIsListedByItsOrderAndTheGemShopLeavesOutTheUpgrade) {
  FIZZ_NEED_SERVER();
  // The number after the payload is the sort order. Products are added by id 1 to 4 but ordered 3,
  // 1, 2, 0, so a list sorted by id or by time of creation would not match the expected 4, 2, 3,
  // 1.
  AddProduct(1, "[[1000,100]]", 3, 0, "0.99", "6");
  AddProduct(2, "[[1000,550]]", 1, 0, "4.99", "30");
  AddProduct(3, "[[1000,1200]]", 2, 0, "9.99", "68");
  AddProduct(4, "[[1001,1]]", 0, 1, "1.99", "12");
  Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());

  bool updated = false;
  run.iap().UpdateProducts([&] { updated = true; });
  ASSERT_TRUE(run.StepUntil([&] { return updated; }));
  std::vector<int> ids;
  for (const IAPProduct& product : run.iap().GetProductList()) ids.push_back(product.ID);
  EXPECT_EQ(ids, (std::vector<int>{4, 2, 3, 1}));
  // The type 1 in the product's info text has to arrive as NonConsumable; Restore depends on that
  // type.
  EXPECT_EQ(run.iap().Products.at(4).Type, IAPProductType::NonConsumable);
  EXPECT_EQ((*run.iap().Products.at(2).OtherInfo)["payType"]->OptString(), "desktop");

  MenuCurrencyShop* shop = OpenGemShop(run);
  ASSERT_NE(shop, nullptr);
  // Product 4 sorts first in the catalogue yet has no row here, because it grants 1001 and not
  // gems. The others keep their relative order 2, 3, 1, and this English run shows the usd price,
  // not the cny one.
  EXPECT_EQ(Counts(*shop), (std::vector<std::string>{"x 550 $ 4.99", "x 1200 $ 9.99", "x 100 $ 0.99"}));
  EXPECT_FALSE(shop->txtNote->gameObject().activeSelf());
}

TEST_F(PurchasesTest, APackShowsItsLastGemEntryButBuyingItCreditsEveryGemEntryOnTheBarAndOnDisk) {
  FIZZ_NEED_SERVER();
  AddProduct(7, "[[1000,100],[1000,20]]", 1);
  Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  // A new save starts with 20 gems, the base of every sum in these tests. Here both entries count:
  // 20 + 100 + 20 = 140, while the row shows only the last entry, "x 20".
  ASSERT_EQ(run.progress().Gems, 20);

  MenuCurrencyShop* shop = OpenGemShop(run);
  ASSERT_NE(shop, nullptr);
  ASSERT_EQ(Counts(*shop), (std::vector<std::string>{"x 20 $ 0.99"}));
  Buy(run, shop->Items()[0]);
  EXPECT_EQ(Tip(), "Purchase successful!");
  EXPECT_EQ(run.progress().Gems, 140);
  // The count in the progress is checked at once, the bar's text only after two more frames, so
  // that the screen has had time to take over the new number.
  run.game.host().Step(2);
  EXPECT_EQ(Run::TopBar()->txtCoin->text, "140");
  EXPECT_EQ(SavedGems(data), 140);
  EXPECT_EQ(WaitingDialog::Ins, nullptr);
  EXPECT_NE(MenuCurrencyShop::Ins, nullptr);
}

TEST_F(PurchasesTest, GoodsPaidBeforeTheStartAreCreditedAtOnceUpgradeAndGemsAlike) {
  FIZZ_NEED_SERVER();
  AddProduct(4, "[[1001,1]]", 0, 1);
  AddProduct(5, "[[1000,50]]", 1);
  FizzServer server({.db = Db()});
  DataDir data;
  // The Run is built but not booted: its engine already carries the HTTP requests that create and
  // pay the orders, while the game itself has not started and cannot collect them.
  Run run(data, server, machine_.path());
  // Paid while the game was not running: [[1001,1]] then [[1000,50]] in one delivery.
  PayAtTheService(run, server, CreateOrder(run, server, 4));
  PayAtTheService(run, server, CreateOrder(run, server, 5));

  // This test never switches SupportIAP on, so waiting for it would run into the time limit and
  // fail. The goods must be credited even so: 20 + 50 = 70 gems and the upgrade.
  ASSERT_TRUE(run.Boot(false));
  ASSERT_TRUE(run.StepUntil([&] { return run.progress().Gems == 70; }));
  EXPECT_EQ(Tip(), "Purchase successful!");
  EXPECT_TRUE(run.ads().IsVip);
  EXPECT_EQ(SavedGems(data), 70);
  EXPECT_TRUE(SavedVip(data));
  // Neither order may still be held as paid once its goods are credited.
  EXPECT_EQ(NewestOrder("paid"), "");
}

TEST_F(PurchasesTest, AnUpgradeDeliveredWithAGemPackIsCreditedToo) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  // The upgrade was paid earlier and its delivery never arrived: it comes with the next purchase.
  PayAtTheService(run, server, CreateOrder(run, server, 4));

  MenuCurrencyShop* shop = OpenGemShop(run);
  ASSERT_NE(shop, nullptr);
  Buy(run, shop->Items()[0]);
  EXPECT_EQ(Tip(), "Purchase successful!");
  // 20 + 100 from the pack just bought; the upgrade in the same delivery adds no gems and must not
  // be lost behind them.
  EXPECT_EQ(run.progress().Gems, 120);
  EXPECT_TRUE(run.ads().IsVip);
  EXPECT_TRUE(SavedVip(data));
  EXPECT_EQ(SavedGems(data), 120);
}

TEST_F(PurchasesTest, DeliveredGoodsAreOnDiskBeforeTheCatalogueIsAskedForAgain) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  MenuCurrencyShop* shop = OpenGemShop(run);
  ASSERT_NE(shop, nullptr);
  // Buy is not used here because it waits for the tip, by which time the moment under test has
  // passed.
  run.Tap(shop->Items()[1], "Buy");
  ASSERT_TRUE(run.Pay());

  // Frame by frame: the frame that credits the gems has written them, while the purchase has not
  // ended yet (its catalogue refresh is still on the way): a crash then loses nothing.
  ASSERT_TRUE(run.StepUntil([&] { return run.progress().Gems != 20; }));
  EXPECT_EQ(run.progress().Gems, 570);
  // StepUntil checks its condition after each single frame, so the file is read right after the
  // frame that changed the gems: 20 + 550 = 570. The later check of 570 shows that the end of the
  // purchase does not credit them again.
  EXPECT_EQ(SavedGems(data), 570);
  EXPECT_NE(WaitingDialog::Ins, nullptr);
  EXPECT_EQ(Tip(), "");
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Purchase successful!");
  EXPECT_EQ(run.progress().Gems, 570);
}

TEST_F(PurchasesTest, ACancelledPaymentCostsNothingAndSaysSo) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  MenuCurrencyShop* shop = OpenGemShop(run);
  ASSERT_NE(shop, nullptr);
  run.Tap(shop->Items()[2], "Buy");
  ASSERT_TRUE(run.StepUntil([&] { return run.store().sheetShown(); }));
  EXPECT_EQ(run.store().productText(), "Gems 1200");
  EXPECT_EQ(run.store().priceText(), "$ 9.99");
  run.game.TapOn(*run.store().cancelButton());
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "The purchase failed. Please try again later.");
  EXPECT_EQ(run.progress().Gems, 20);
  EXPECT_EQ(WaitingDialog::Ins, nullptr);
  EXPECT_NE(MenuCurrencyShop::Ins, nullptr);
  // The order is made at the service before the sheet appears, so cancelling leaves it there as
  // pending, with nothing credited.
  EXPECT_NE(NewestOrder("pending"), "");
}

TEST_F(PurchasesTest, APurchasePaidWhileTheGameWasGoneIsCreditedAtTheNextStart) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  {
    Run run(data, server, machine_.path());
    ASSERT_TRUE(run.BootToMap());
    MenuCurrencyShop* shop = OpenGemShop(run);
    ASSERT_NE(shop, nullptr);
    run.Tap(shop->Items()[0], "Buy");
    ASSERT_TRUE(run.StepUntil([&] { return run.store().sheetShown(); }));
    // The game goes away with the sheet up.
  }
  // Leaving the block destroyed the first Run, but process-wide state outlives it. It is reset
  // here, before the next Run is built, because that constructor points the game centre at the
  // server.
  ZynPlugin::ZynGameCenter::ResetForNewProcess();
  NativeModule::ResetForNewProcess();
  ZynPlugin::InstallGameCenter();
  const std::string order = NewestOrder("pending");
  ASSERT_NE(order, "");
  Run later(data, server, machine_.path());
  // Paid before Boot, so it is the start itself that has to find the order and credit it.
  PayAtTheService(later, server, order);
  ASSERT_TRUE(later.Boot());
  ASSERT_TRUE(later.StepUntil([&] { return later.progress().Gems == 120; }));
  EXPECT_EQ(SavedGems(data), 120);
  // Comparing ids proves that the order left pending by the first run was delivered, not a new
  // one.
  EXPECT_EQ(NewestOrder("delivered"), order);
}

TEST_F(PurchasesTest, TheRemoveAdsDialogWithAnEmptyCatalogueSaysItFailedAndStaysOpen) {
  FIZZ_NEED_SERVER();
  Admin({"config", "set", "SupportIAP", "true", "--app", kAppId});
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  AdblockDialog* dialog = OpenAdblock(run);
  ASSERT_NE(dialog, nullptr);
  // The dialog shows a price although the service has no product to take it from.
  EXPECT_EQ(dialog->txtPrice->text, "$ 1.99");
  run.Tap(dialog, "Panel/Buy");
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Removing ads failed. Please try again later.");
  EXPECT_EQ(GameRun::Top<AdblockDialog>(), dialog);
  EXPECT_EQ(WaitingDialog::Ins, nullptr);
  EXPECT_FALSE(run.store().sheetShown());

  // Its two pages open in the browser.
  run.Tap(dialog, "Panel/Privacy");
  run.Tap(dialog, "Panel/Terms");
  // The spawner only records its arguments and reports success, so no browser starts. The address
  // is the last argument of each recorded command.
  ASSERT_EQ(run.opened.size(), 2u);
  EXPECT_EQ(run.opened[0].back(), GameClient::Defines::PRIBACY_URL());
  EXPECT_EQ(run.opened[1].back(), GameClient::Defines::TERMS_URL());
  // Without this check, two empty strings would also count as equal above.
  EXPECT_FALSE(run.opened[0].back().empty());
}

TEST_F(PurchasesTest, RemoveAdsIsBoughtThroughTheSheetAndTheMapStopsOfferingIt) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());
  AdblockDialog* dialog = OpenAdblock(run);
  ASSERT_NE(dialog, nullptr);
  run.Tap(dialog, "Panel/Buy");
  ASSERT_TRUE(run.StepUntil([&] { return run.store().sheetShown(); }));
  // The dialog and the waiting overlay are gone; the sheet takes over.
  EXPECT_EQ(AdblockDialog::Ins, nullptr);
  EXPECT_EQ(WaitingDialog::Ins, nullptr);
  EXPECT_EQ(run.store().productText(), "Remove ads");
  EXPECT_EQ(run.store().priceText(), "$ 1.99");
  ASSERT_TRUE(run.Pay());
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Ads removed. Enjoy the game!");
  EXPECT_TRUE(run.ads().IsVip);
  EXPECT_TRUE(SavedVip(data));
  EXPECT_EQ(run.progress().Gems, 20);
  run.game.host().Step(2);
  GameUI::LevelBoard* map = GameRun::Find<GameUI::LevelBoard>();
  ASSERT_NE(map, nullptr);
  // The button's node stays in the map and is only switched off, so it can still be found and
  // asked for its state.
  EXPECT_FALSE(map->gameObject().FindChild("Left/VIP")->activeSelf());
}

TEST_F(PurchasesTest, RestoringFindsOnlyAnUpgradePaidOnThisDevice) {
  FIZZ_NEED_SERVER();
  DefaultShop();
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  ASSERT_TRUE(run.BootToMap());

  // A gem pack cannot be restored.
  bool updated = false;
  run.iap().UpdateProducts([&] { updated = true; });
  ASSERT_TRUE(run.StepUntil([&] { return updated; }));
  engine::LogCapture log;
  // The "-" tells a callback that never ran from one that answered null. The check follows with no
  // frame between, so the refusal has to come within the call.
  std::string heard = "-";
  run.iap().Products.at(1).Restore([&](const JArrayPtr& goods) { heard = goods ? goods->ToString() : "null"; });
  EXPECT_EQ(heard, "null");
  EXPECT_TRUE(log.Contains("This Product is not NonConsumable, can not restore!"));

  AdblockDialog* dialog = OpenAdblock(run);
  ASSERT_NE(dialog, nullptr);
  run.Tap(dialog, "Panel/Restore");
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "No purchase was found to restore.");
  EXPECT_FALSE(run.ads().IsVip);
  // A tip left on screen would satisfy the next wait at once, with the old text.
  HideTip();

  // Bought on this device earlier (and delivered there, then the game was reinstalled).
  PayAtTheService(run, server, CreateOrder(run, server, 4));
  // The test collects the delivery itself and drops the answer, so the game is credited nothing by
  // it and has to get the upgrade through Restore.
  ASSERT_TRUE(Post(run, server.Url() + "/api", {{"A", "Order.GetPayResult"}, {"P", Identity()->ToString()}}));
  dialog = OpenAdblock(run);
  ASSERT_NE(dialog, nullptr);
  run.Tap(dialog, "Panel/Restore");
  ASSERT_TRUE(run.StepUntil([] { return !Tip().empty(); }));
  EXPECT_EQ(Tip(), "Your purchase has been restored and ads are removed.");
  EXPECT_TRUE(run.ads().IsVip);
  EXPECT_TRUE(SavedVip(data));
}

TEST_F(PurchasesTest, WithPurchasesOffNoShopOpensAndTheGemButtonOffersTheVideo) {
  FIZZ_NEED_SERVER();
  Admin({"product", "defaults", "--app", kAppId});
  FizzServer server({.db = Db()});
  DataDir data;
  Run run(data, server, machine_.path());
  // With the flag off at the service, the usual wait for purchases would time out and report a
  // failed boot.
  ASSERT_TRUE(run.BootToMap(false));
  ASSERT_FALSE(Client::Ins->Config.SupportIAP);
  // Show is called directly because the map hides its button in this state; the refusal must come
  // from Show itself.
  MenuCurrencyShop::Show();
  AdblockDialog::Show();
  run.game.host().Step();
  EXPECT_EQ(MenuCurrencyShop::Ins, nullptr);
  EXPECT_EQ(AdblockDialog::Ins, nullptr);
  GameUI::LevelBoard* map = GameRun::Find<GameUI::LevelBoard>();
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(map->gameObject().FindChild("Left/VIP")->activeSelf());
  // The video is not loaded yet: the gem button says so instead of opening a shop.
  run.Tap(Run::TopBar(), "Bar/Gems");
  EXPECT_EQ(MenuCurrencyShop::Ins, nullptr);
  EXPECT_EQ(Tip(), "The video is not ready yet. Please try again later.");
}

}  // namespace
}  // namespace GameClient::Testing
