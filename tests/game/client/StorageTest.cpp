// The save-file store, the protected preferences and the cipher routines with the shipped key material.

#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "game/client/CacheFile.h"
#include "game/client/CipherUtil.h"
#include "game/client/SecurePrefs.h"

namespace GameClient::Testing {
namespace {

// These tests cover what the client keeps on the device: plain files below the data directory
// through CacheFile, enciphered preferences through SecurePrefs, and the AES, DES and MD5 helpers.
// The default cipher forms load their key material by name from the config resources, while
// EncipherConfig and DecipherConfig are handed theirs. Failures are told apart throughout: absent
// data gives false, nullopt or a default, while damaged data or unusable keys raise a CipherError
// or give a reason.
class CacheFileTest : public BoundHostTest {};

TEST_F(CacheFileTest, AFreshInstallHasNoSaveFile) {
  // It starts with a value to show that a failed Read clears the output and does not leave old
  // content behind.
  std::optional<std::string> content = "stale";
  EXPECT_FALSE(CacheFile::Read("SaveData", content));
  EXPECT_EQ(content, std::nullopt);
  EXPECT_EQ(CacheFile::RootDir(), dirs_.data().string() + "/");
}

TEST_F(CacheFileTest, SavingIntoAMissingDirectoryCreatesItAndReadsBack) {
  // Save has an overload for text and one for bytes; the string_view picks the text form.
  EXPECT_TRUE(CacheFile::Save("Update/patch/a.txt", std::string_view("héllo")));
  std::optional<std::string> content;
  ASSERT_TRUE(CacheFile::Read("Update/patch/a.txt", content));
  EXPECT_EQ(content, "héllo");
  EXPECT_TRUE(CacheFile::IsDirExist("Update/patch"));
  EXPECT_TRUE(CacheFile::Save("bytes.bin", std::vector<std::uint8_t>{0, 1, 2}));
  // The length is given because the expected content starts with a zero byte, which would
  // otherwise end the literal at once.
  EXPECT_EQ(ReadFile(dirs_.data() / "bytes.bin"), std::string("\0\1\2", 3));

  EXPECT_TRUE(CacheFile::DeleteFile("Update/patch/a.txt"));
  EXPECT_FALSE(CacheFile::IsFileExist("Update/patch/a.txt"));
  // Deleting reports whether there was something to delete, so the second call gives false.
  EXPECT_FALSE(CacheFile::DeleteFile("Update/patch/a.txt"));
  EXPECT_TRUE(CacheFile::DeleteDir("Update"));
  EXPECT_FALSE(CacheFile::IsDirExist("Update"));
  // Clear empties the data directory but keeps the directory itself, so later saves still have
  // their root.
  CacheFile::Clear();
  EXPECT_TRUE(Entries(dirs_.data()).empty());
  EXPECT_TRUE(fs::is_directory(dirs_.data()));
}

TEST_F(CacheFileTest, AFailedSaveKeepsThePreviousFileAndNamesTheReasonWithoutLogging) {
  ASSERT_TRUE(CacheFile::Save("SaveData", std::string_view("good")));
  // A directory that already bears the target's name makes the final renaming fail, which provokes
  // a failed save without touching permissions.
  fs::create_directories(dirs_.data() / "blocked");
  // Emptied here so that the check below sees only what the failing save might log; the reason
  // travels in the exception alone.
  log().Clear();
  try {
    CacheFile::Save("blocked", std::string_view("new"));
    ADD_FAILURE() << "saving over a directory succeeded";
  } catch (const CacheFileError& e) {
    EXPECT_NE(std::string(e.what()).find("renaming failed"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(log().entries().empty());
  EXPECT_TRUE(fs::is_directory(dirs_.data() / "blocked"));
  EXPECT_EQ(ReadFile(dirs_.data() / "SaveData"), "good");
  // Exactly these two entries may remain: a failed save must not leave a temporary file behind.
  EXPECT_EQ(Entries(dirs_.data()), (std::vector<std::string>{"SaveData", "blocked"}));
}

TEST_F(CacheFileTest, NamesThatLeaveTheDataDirectoryAreRefused) {
  // The file really exists outside, so a false result below means refusal and not merely absence.
  WriteFile(dirs_.data().parent_path() / "secret.txt", "outside");
  // The last name starts inside the directory but climbs two levels after descending one, which
  // ends beside the data directory. Reading and asking give false for such names, while saving
  // throws.
  for (const char* name : {"", "/etc/hostname", "../secret.txt", "a/../../secret.txt"}) {
    SCOPED_TRACE(name);
    std::optional<std::string> content;
    EXPECT_FALSE(CacheFile::Read(name, content));
    EXPECT_FALSE(CacheFile::IsFileExist(name));
    EXPECT_THROW(CacheFile::Save(name, std::string_view("x")), CacheFileError);
  }
  EXPECT_EQ(ReadFile(dirs_.data().parent_path() / "secret.txt"), "outside");
}

class SecurePrefsTest : public BoundHostTest {
 protected:
  // The raw store beneath SecurePrefs, used to look at the stored text and to replace it.
  engine::Preferences& store() { return host_.platform().preferences(); }
};

TEST_F(SecurePrefsTest, ValuesRoundTripAndKeepTheirPlainTextForm) {
  SecurePrefs::SetString("name", "李雷 \"Lei\"");
  SecurePrefs::SetInt("int", -42);
  // This is 2^53 + 1, which a double cannot hold; a detour through double would return a number
  // ending in 992.
  SecurePrefs::SetLong("long", 9007199254740993LL);
  SecurePrefs::SetFloat("float", 0.1f);
  SecurePrefs::SetDouble("double", 1e20);
  SecurePrefs::SetBool("bool", true);
  EXPECT_EQ(SecurePrefs::GetString("name", ""), "李雷 \"Lei\"");
  EXPECT_EQ(SecurePrefs::GetInt("int", 0), -42);
  EXPECT_EQ(SecurePrefs::GetLong("long", 0), 9007199254740993LL);
  EXPECT_EQ(SecurePrefs::GetFloat("float", 0), 0.1f);
  EXPECT_EQ(SecurePrefs::GetDouble("double", 0), 1e20);
  EXPECT_TRUE(SecurePrefs::GetBool("bool", false));
  // Values are kept as text, so another getter can read them. The exact forms matter: 0.1f is
  // "0.1", not a longer expansion, and true is "True".
  EXPECT_EQ(SecurePrefs::GetString("float"), "0.1");
  EXPECT_EQ(SecurePrefs::GetString("double"), "1E+20");
  EXPECT_EQ(SecurePrefs::GetString("bool"), "True");
}

TEST_F(SecurePrefsTest, MissingOrUnparsableValuesGiveTheDefault) {
  EXPECT_EQ(SecurePrefs::GetInt("k", 5), 5);
  EXPECT_EQ(SecurePrefs::GetString("k"), std::nullopt);
  SecurePrefs::SetString("k", "abc");
  EXPECT_EQ(SecurePrefs::GetInt("k", 5), 5);
  EXPECT_EQ(SecurePrefs::GetFloat("k", 1.5f), 1.5f);
  EXPECT_FALSE(SecurePrefs::GetBool("k", false));
  SecurePrefs::SetString("empty", "");
  // A stored empty string cannot be told from a missing one through this getter, since both give
  // the default.
  EXPECT_EQ(SecurePrefs::GetString("empty", "opt"), "opt");
}

TEST_F(SecurePrefsTest, TrailingNulCharactersAreLost) {
  // The explicit length keeps both zero characters in the input; two of the four characters come
  // back.
  SecurePrefs::SetString("nul", std::string("ab\0\0", 4));
  EXPECT_EQ(SecurePrefs::GetString("nul"), "ab");
}

TEST_F(SecurePrefsTest, NeitherKeyNorValueIsStoredInTheClear) {
  SecurePrefs::SetString("KitePass_Password", "hunter2secret");
  EXPECT_EQ(SecurePrefs::StoredKey("KitePass_Password").size(), 32u);
  EXPECT_TRUE(store().HasKey(SecurePrefs::StoredKey("KitePass_Password")));
  EXPECT_NE(SecurePrefs::StoredKey("a"), SecurePrefs::StoredKey("b"));
  // The check reads the file itself right after SetString, so the value must already have reached
  // the disk by then.
  std::string file = ReadFile(store().File());
  EXPECT_EQ(file.find("KitePass_Password"), std::string::npos);
  EXPECT_EQ(file.find("hunter2secret"), std::string::npos);
  for (const auto& entry : log().entries()) EXPECT_EQ(entry.message.find("hunter2secret"), std::string::npos);
}

TEST_F(SecurePrefsTest, ValuesSurviveARestart) {
  SecurePrefs::SetInt("UDID-count", 3);
  // A second engine over the same directories plays the part of a restart; its scope makes
  // SecurePrefs use it instead of the fixture's engine.
  PlatformEngine next(dirs_);
  ClientEngine::Scope scope(next.engine());
  EXPECT_EQ(SecurePrefs::GetInt("UDID-count", 0), 3);
}

TEST_F(SecurePrefsTest, ATamperedValueIsACipherError) {
  SecurePrefs::SetString("lang", "zht");
  // Taken once before the loop, so that the altered rows derive from a good value and not from the
  // previous row's.
  std::string stored = store().GetString(SecurePrefs::StoredKey("lang"));
  struct Case {
    const char* name;
    std::string value;
  };
  const Case cases[] = {
      {"not Base64", "zht"},
      {"cut to part of a block", stored.substr(0, 8)},
      {"an extra character", stored + "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().SetString(SecurePrefs::StoredKey("lang"), c.value);
    EXPECT_THROW(SecurePrefs::GetString("lang"), CipherError);
    // Damaged storage throws even here, unlike text that deciphers well but is no number, which
    // gives the default.
    EXPECT_THROW(SecurePrefs::GetInt("lang", 0), CipherError);
  }
}

// Uses directories of its own because its tests overwrite and remove key files. The field order
// matters: host_ takes own_, and scope_ takes the engine of host_.
class CipherTest : public ClientTest {
 protected:
  CipherTest() : own_(true), host_(own_), scope_(host_.engine()) {}
  TestDirs own_;
  PlatformEngine host_;
  ClientEngine::Scope scope_;
};

TEST_F(CipherTest, DefaultFormsUseTheShippedKeyMaterial) {
  EXPECT_EQ(AESUtil::DefaultDecrypt(AESUtil::DefaultEncrypt("泡泡 bubble")), "泡泡 bubble");
  EXPECT_EQ(DESUtil::DefaultDecrypt(DESUtil::DefaultEncrypt("{\"a\":1}")), "{\"a\":1}");
  KeyMaterial aes = LoadKeyMaterial("AESKey");
  KeyMaterial des = LoadKeyMaterial("DESKey");
  EXPECT_EQ(aes.key.size(), 32u);
  EXPECT_EQ(aes.iv.size(), 16u);
  EXPECT_EQ(des.key.size(), 8u);
  EXPECT_EQ(des.iv.size(), 8u);
  // The same key and initialization vector always give the same output, so the default form can be
  // compared with the explicit one.
  EXPECT_EQ(AESUtil::DefaultEncrypt("x"), AESUtil::Encrypt("x", aes.key, aes.iv));
  EXPECT_THROW(DESUtil::DefaultDecrypt("YWJj"), CipherError);  // three bytes: not a whole block
}

TEST_F(CipherTest, MissingOrMalformedKeyMaterialIsAnErrorThatNamesNoSecret) {
  // Kept before the file is overwritten, to be offered as a patch at the end.
  std::string keyText = ReadFile(own_.resources() / "config/AESKey.json");
  KeyMaterial aes = LoadKeyMaterial("AESKey");
  WriteFile(own_.resources() / "config/AESKey.json", R"({"key": 5})");
  EXPECT_THROW(LoadKeyMaterial("AESKey"), CipherError);
  fs::remove(own_.resources() / "config/AESKey.json");
  try {
    AESUtil::DefaultEncrypt("x");
    ADD_FAILURE() << "no error";
  } catch (const CipherError& e) {
    EXPECT_NE(std::string(e.what()).find("AESKey"), std::string::npos);
  }
  try {
    // Only the key is wrong; the vector is the genuine one loaded above, so its absence from the
    // message means something.
    AESUtil::Encrypt("x", "short", aes.iv);
    ADD_FAILURE() << "no error";
  } catch (const CipherError& e) {
    EXPECT_EQ(std::string(e.what()).find(aes.iv), std::string::npos);
  }
  // A downloaded patch never replaces key material.
  ResourceLoader::SetPatchSource([&](std::string_view) { return keyText; });
  // The file is still removed while the patch source offers valid text for every path, so loading
  // must fail rather than take the patch.
  EXPECT_THROW(LoadKeyMaterial("AESKey"), CipherError);
}

TEST_F(CipherTest, Md5DigestsAreLowerCaseHexComparedIgnoringCase) {
  EXPECT_EQ(MD5Util::Md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(MD5Util::Same("900150983CD24FB0D6963F7D28E17F72", MD5Util::Md5("abc")));
  WriteFile(own_.data() / "f", "abc");
  EXPECT_EQ(MD5Util::Md5OfFile(own_.data() / "f"), MD5Util::Md5("abc"));
  // A missing file gives no digest, which keeps it distinct from an empty file.
  EXPECT_EQ(MD5Util::Md5OfFile(own_.data() / "missing"), std::nullopt);
}

TEST(ConfigCipherTest, EnciphersOnlyAJsonObjectAndDeciphersBack) {
  KeyMaterial des{"8bytekey", "8byte iv"};
  std::string error;
  std::optional<std::string> out = EncipherConfig(R"({"Version":"2.0"})", des, error);
  ASSERT_TRUE(out) << error;
  EXPECT_EQ(DecipherConfig(*out, des), R"({"Version":"2.0"})");
  // A wrong key of the right length yields nullopt, not unreadable text.
  EXPECT_EQ(DecipherConfig(*out, KeyMaterial{"otherkey", "8byte iv"}), std::nullopt);

  struct Case {
    const char* plain;
    KeyMaterial keys;
    const char* reason;
  };
  // The array is valid JSON but no object. The last row has acceptable text, so only its
  // five-character key can be the cause.
  const Case cases[] = {
      {"[1,2]", des, "not a JSON object"},
      {R"({"Version": )", des, "not valid JSON"},
      {"{}", KeyMaterial{"short", "8byte iv"}, "unusable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    // Cleared for each row, so that a reason left by the previous one cannot satisfy the check.
    error.clear();
    EXPECT_EQ(EncipherConfig(c.plain, c.keys, error), std::nullopt);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace GameClient::Testing
