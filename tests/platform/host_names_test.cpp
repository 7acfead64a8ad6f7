#include "platform/host_names.h"

#include <gtest/gtest.h>

namespace wavelorn::platform {
namespace {

TEST(HostNames, CharactersOfCodePage437ShowAsThemselvesAndOthersAsOnePlaceholderEach) {
  const std::pair<std::string, std::string> cases[] = {
      {"SONG.HSC", "SONG.HSC"},
      {"\xC3\x9Cn\xC3\xAF"
       "c\xC3\xB8"
       "d\xC3\xA9_\xE2\x99\xAA.hsc",  // Ünïcødé_♪.hsc
       "\x9An\x8B"
       "c?d\x82_\x0D.hsc"},                 // ø is not in code page 437; ♪ is its 13
      {"latin1_\xE9.hsc", "latin1_?.hsc"},  // not UTF-8: one placeholder per byte
      {"a\xF0\x9F\x8E\xB5"
       "b",
       "a?b"},                    // a character past the code page
      {"tab\there", "tab?here"},  // a control character is no picture
      {"\xE2\x82", "??"},         // cut off
      {"\xC0\xAF", "??"},         // an overlong slash
  };
  for (const auto& [host, screen] : cases) EXPECT_EQ(HostNameToScreen(host), screen) << host;
}

TEST(HostNames, AnEditedNameKeepsTheHostFormOfWhatWasLeftAndStoresTypingAsUtf8) {
  const std::string unicode =
      "\xC3\x9Cn\xC3\xAF"
      "c\xC3\xB8"
      "d\xC3\xA9_\xE2\x99\xAA.hsc";
  const std::string latin1 = "C:\\m\\latin1_\xE9.hsc";
  struct Case {
    std::string original;
    std::string edited;  // code page 437
    std::string host;
  };
  const Case cases[] = {
      {unicode, HostNameToScreen(unicode), unicode},  // untouched: the very name
      {latin1, HostNameToScreen(latin1), latin1},
      {latin1, "C:\\m\\latin1_?2.hsc",
       "C:\\m\\latin1_\xE9"
       "2.hsc"},
      {"", "\x82t\x82.hsc", "\xC3\xA9t\xC3\xA9.hsc"},  // typed é is stored as UTF-8
      {"C:\\a\\old.hsc", "C:\\a\\new.hsc", "C:\\a\\new.hsc"},
      {unicode, "X" + HostNameToScreen(unicode), "X" + unicode},
      {unicode, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScreenTextToHostName(c.edited, c.original), c.host) << c.edited;
}

}  // namespace
}  // namespace wavelorn::platform
