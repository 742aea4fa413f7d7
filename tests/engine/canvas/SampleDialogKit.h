/*
 * Supplies the dialog that the canvas tests load from a template file: a behaviour that records
 * what reaches it, a text table and a host that ties them to the template registry. The host must
 * be constructed before LoadDialog, since its constructor sets the resource root and registers the
 * behaviour, the text lookup and the sprites. Loading then fills the behaviour's fields through
 * DeclareBindings, and later input ends up in its counters and vectors, which the tests read.
 */
#pragma once
// The sample dialog of tests/fixtures/canvas: its behaviour, its sprites (drawn at run time in the
// game's palette) and a tiny text table in the three languages.

#include <map>
#include <string>

#include "CanvasTestKit.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/ScrollRect.h"
#include "engine/canvas/Template.h"
#include "engine/canvas/Text.h"

namespace engine::testkit {

// The names given to Bind and Handler are the strings a template's "bind" object and event
// properties refer to, so renaming one here also means changing the JSON. The handlers capture
// this and write into the object's own members.
class SampleDialog : public TemplateBehaviour {
 public:
  Ref<Text> txtTitle;
  Ref<Text> txtBody;
  Ref<Button> btnOk;
  Ref<Button> btnCancel;
  Ref<Toggle> tglMusic;
  Ref<InputField> inpName;
  Ref<ScrollRect> scrList;
  std::vector<Ref<GameObject>> rows;

  int okClicks = 0;
  int cancelClicks = 0;
  std::vector<bool> musicChanges;
  std::vector<std::string> namesEntered;
  // Stays false if Awake runs before the bindings are filled; set once there and never recomputed.
  bool boundBeforeAwake = false;

  void DeclareBindings(TemplateBindings& b) override {
    b.Bind("txtTitle", txtTitle);
    b.Bind("txtBody", txtBody);
    b.Bind("btnOk", btnOk);
    b.Bind("btnCancel", btnCancel);
    b.Bind("tglMusic", tglMusic);
    b.Bind("inpName", inpName);
    b.Bind("scrList", scrList);
    b.Bind("rows", rows);
    b.Handler("BtnOk", [this] { ++okClicks; });
    b.Handler("BtnCancel", [this] { ++cancelClicks; });
    b.BoolHandler("OnMusic", [this](bool on) { musicChanges.push_back(on); });
    b.StringHandler("OnNameDone", [this](const std::string& name) { namesEntered.push_back(name); });
  }

 protected:
  // Samples four of the eight bound fields, including the list, whose size of 6 has to match the
  // rows of the fixture.
  void Awake() override { boundBeforeAwake = txtTitle && btnOk && inpName && rows.size() == 6; }
};

inline const std::map<std::string, std::map<std::string, std::string>>& SampleTexts() {
  // Built on the first call and kept for the rest of the program, so references into it stay
  // valid.
  static const std::map<std::string, std::map<std::string, std::string>> kTexts = {
      {"zh",
       {{"Dialog_Title", "每日奖励"},
        {"Dialog_Body", "连续登录七天可以获得丰厚的宝石奖励，今天也别忘了来领取哦！"},
        {"Dialog_NamePlaceholder", "输入你的昵称"},
        {"Dialog_Music", "背景音乐"},
        {"Dialog_Row1", "蓝色泡泡"},
        {"Dialog_Row2", "绿色泡泡"},
        {"Dialog_Row3", "红色泡泡"},
        {"Dialog_Row4", "紫色泡泡"},
        {"Dialog_Row5", "黄色泡泡"},
        {"Dialog_Row6", "橙色泡泡"},
        {"Dialog_Ok", "领取"},
        {"Dialog_Cancel", "关闭"}}},
      {"zht",
       {{"Dialog_Title", "每日獎勵"},
        {"Dialog_Body", "連續登入七天可以獲得豐厚的寶石獎勵，今天也別忘了來領取哦！"},
        {"Dialog_NamePlaceholder", "輸入你的暱稱"},
        {"Dialog_Music", "背景音樂"},
        {"Dialog_Row1", "藍色泡泡"},
        {"Dialog_Row2", "綠色泡泡"},
        {"Dialog_Row3", "紅色泡泡"},
        {"Dialog_Row4", "紫色泡泡"},
        {"Dialog_Row5", "黃色泡泡"},
        {"Dialog_Row6", "橙色泡泡"},
        {"Dialog_Ok", "領取"},
        {"Dialog_Cancel", "關閉"}}},
      {"en",
       {{"Dialog_Title", "Daily Reward"},
        {"Dialog_Body", "Sign in seven days in a row to earn a big gem reward. Don't forget to claim today's gift!"},
        {"Dialog_NamePlaceholder", "Enter your nickname"},
        {"Dialog_Music", "Background music"},
        {"Dialog_Row1", "Blue bubble"},
        {"Dialog_Row2", "Green bubble"},
        {"Dialog_Row3", "Red bubble"},
        {"Dialog_Row4", "Violet bubble"},
        {"Dialog_Row5", "Yellow bubble"},
        {"Dialog_Row6", "Orange bubble"},
        {"Dialog_Ok", "Claim"},
        {"Dialog_Cancel", "Close"}}},
  };
  return kTexts;
}

struct SampleDialogHost : UIHost {
  std::string language = "en";

  // The UIHost base is complete by now, so ui and the renderer can be used here.
  explicit SampleDialogHost(std::string lang = "en") : language(std::move(lang)) {
    TemplateRegistry& t = ui->templates();
    t.SetResourceRoot(FIZZ_CANVAS_FIXTURES);
    t.RegisterBehaviour<SampleDialog>("SampleDialog");
    // Captures the host and reads language at lookup time. A test can therefore assign another
    // language and refresh the texts without registering a new lookup.
    t.SetTextLookup([this](const std::string& key) {
      // at() throws for a language that is not in the table, while a missing key just shows up as
      // the key itself.
      const auto& table = SampleTexts().at(language);
      auto it = table.find(key);
      return it == table.end() ? key : it->second;
    });
    Renderer& r = host.renderer();
    const Color cream = Color::Hex(0xFFF6E8);
    const Color orangeBorder = Color::Hex(0xF2A65A);
    // Sliced borders must leave a middle part to stretch: here radius 36 plus border 6 gives 42 on
    // each side, so 12 of the 96 pixels remain.
    t.RegisterSprite("ui_panel", RoundedSprite(r, 96, 96, 36, cream, orangeBorder, 6));
    // With no border and a bottom edge of 8, the slices are 26 on three sides and 34 on the
    // fourth, leaving 20 x 20 pixels to stretch.
    t.RegisterSprite("ui_btn_green", RoundedSprite(r, 72, 80, 26, Color::Hex(0x47C85A), Color::Clear(), 0, 8));
    t.RegisterSprite("ui_btn_orange", RoundedSprite(r, 72, 80, 26, Color::Hex(0xFF9F1C), Color::Clear(), 0, 8));
    t.RegisterSprite("ui_input", RoundedSprite(r, 64, 64, 22, Color::White(), orangeBorder, 4));
    t.RegisterSprite("ui_box", RoundedSprite(r, 48, 48, 14, Color::White(), orangeBorder, 4));
    t.RegisterSprite("ui_check", RoundedSprite(r, 32, 32, 10, Color::Hex(0x47C85A)));
    t.RegisterSprite("ui_list", RoundedSprite(r, 64, 64, 24, Color::Hex(0xF7E6CC)));
    t.RegisterSprite("ui_row", RoundedSprite(r, 48, 48, 16, Color::White(), Color::Hex(0xF5D2A8), 3));
  }

  GameObject* LoadDialog() { return ui->templates().Load(engine(), "SampleDialog", canvas); }
};

}  // namespace engine::testkit
