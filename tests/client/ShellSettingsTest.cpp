// Start-up decisions without a window: LoadSettings, the single-instance
// policy and the formatting of message boxes.

#include "discovery/client/ShellSettings.h"
#include "ClientFakes.h"
#include "discovery/client/ContentStore.h"
#include "discovery/client/InstancePolicy.h"
#include "discovery/client/MessageBoxes.h"

#include <gtest/gtest.h>

#include <string>

namespace orvdsc::test {
namespace {

TEST(LoadSettings, ReadsEachEntryAndItsAbsence) {
    struct Case {
        std::map<uint32_t, std::string> strings;
        bool ok;
        ShellSettings expected;
    };
    auto with = [](std::map<uint32_t, std::string> extra) {
        std::map<uint32_t, std::string> s = {
            {18, "intro_txt"}, {19, "130"}, {20, "orvdsc:res,notfound"}, {25, "10000:20000"}};
        for (auto& [id, text] : extra) {
            s[id] = text;
        }
        return s;
    };
    const Case cases[] = {
        // The shipping table.
        {with({}), true, {{}, {}, "intro_txt", "orvdsc:res,notfound", 130, 10000, 20000}},
        // Anchor and class present.
        {with({{17, "END"}, {24, "ep"}}),
         true,
         {"END", "ep", "intro_txt", "orvdsc:res,notfound", 130, 10000, 20000}},
        // One number, no colon: the quiet period keeps 100 ms.
        {with({{25, "5000"}}), true, {{}, {}, "intro_txt", "orvdsc:res,notfound", 130, 5000, 100}},
        // Beginning with the colon: no sound, the quiet period still read.
        {with({{25, ":300"}}), true, {{}, {}, "intro_txt", "orvdsc:res,notfound", 130, 0, 300}},
        // Something else behind the number is ignored.
        {with({{25, "5000;300"}}),
         true,
         {{}, {}, "intro_txt", "orvdsc:res,notfound", 130, 5000, 100}},
        {with({{19, "0x10"}}),
         true,
         {{}, {}, "intro_txt", "orvdsc:res,notfound", 16, 10000, 20000}},
        {with({{19, "abc"}}), true, {{}, {}, "intro_txt", "orvdsc:res,notfound", 0, 10000, 20000}},
        // Everything absent.
        {{}, true, {{}, {}, {}, {}, 0, 0, 100}},
        // Seconds without URL are not read.
        {{{19, "7"}}, true, {{}, {}, {}, {}, 0, 0, 100}},
        // URL without seconds: start-up ends.
        {{{20, "orvdsc:res,notfound"}}, false, {{}, {}, {}, {}, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        TestContent content;
        for (const auto& [id, text] : c.strings) {
            content.SetString(id, text);
        }
        ContentStore store(content.Build());
        ShellSettings settings;
        ASSERT_EQ(LoadSettings(store, settings), c.ok);
        EXPECT_EQ(settings.insertAnchor, c.expected.insertAnchor);
        EXPECT_EQ(settings.elementClass, c.expected.elementClass);
        EXPECT_EQ(settings.introElementId, c.expected.introElementId);
        EXPECT_EQ(settings.notFoundUrl, c.expected.notFoundUrl);
        EXPECT_EQ(settings.notFoundSeconds, c.expected.notFoundSeconds);
        EXPECT_EQ(settings.soundInterval, c.expected.soundInterval);
        EXPECT_EQ(settings.quietPeriod, c.expected.quietPeriod);
    }
}

// Empty strings count as absent. With string 20 empty there is no URL, so LoadSettings still
// succeeds even though string 19 is also missing. Compare the table case above, where a URL
// without seconds makes it fail. An empty string 25 leaves the sound interval at 0.
TEST(LoadSettings, EmptyEntriesCountAsAbsent) {
    TestContent content;
    content.SetString(17, "");
    content.SetString(20, "");
    content.SetString(25, "");
    ContentStore store(content.Build());
    ShellSettings settings;
    ASSERT_TRUE(LoadSettings(store, settings));
    EXPECT_FALSE(settings.insertAnchor);
    EXPECT_FALSE(settings.notFoundUrl);
    EXPECT_EQ(settings.soundInterval, 0u);
}

// Each case gives whether another instance exists, whether its window was found, the policy string
// and the show command, then the expected action and the show command to pass on. Without another
// instance, or without a policy, the result is Run. The policy must match exactly: lower case or a
// trailing space also gives Run. MULTI_SHOW_PREVIOUS passes normal, maximized and restore on
// unchanged and turns SHOW_DEFAULT into SHOW_CURRENT. It ends silently for hidden or minimized
// starts and when no window was found. MULTI_CLOSE_PREVIOUS without a window just runs.
TEST(InstancePolicy, DecidesFromPolicyWindowAndShowCommand) {
    using A = InstanceAction;
    struct Case {
        bool other;
        bool window;
        std::optional<std::string> policy;
        int show;
        A action;
        int passedShow;
    };
    const Case cases[] = {
        {false, false, "MULTI_SHOW_PREVIOUS", SHOW_CURRENT, A::Run, 0},
        {true, true, std::nullopt, SHOW_CURRENT, A::Run, 0},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_NORMAL, A::ShowPreviousAndEnd, SHOW_NORMAL},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_MAXIMIZED, A::ShowPreviousAndEnd, SHOW_MAXIMIZED},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_RESTORE, A::ShowPreviousAndEnd, SHOW_RESTORE},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_DEFAULT, A::ShowPreviousAndEnd, SHOW_CURRENT},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_MIN_NO_ACTIVE, A::EndSilently, 0},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_HIDE, A::EndSilently, 0},
        {true, true, "MULTI_SHOW_PREVIOUS", SHOW_MINIMIZED, A::EndSilently, 0},
        {true, false, "MULTI_SHOW_PREVIOUS", SHOW_CURRENT, A::EndSilently, 0},
        {true, true, "MULTI_CLOSE_PREVIOUS", SHOW_CURRENT, A::ClosePrevious, 0},
        {true, false, "MULTI_CLOSE_PREVIOUS", SHOW_CURRENT, A::Run, 0},
        {true, true, "multi_show_previous", SHOW_CURRENT, A::Run, 0},
        {true, true, "MULTI_CLOSE_PREVIOUS ", SHOW_CURRENT, A::Run, 0},
    };
    for (const Case& c : cases) {
        InstanceDecision d = DecideInstancePolicy(c.other, c.window, c.policy, c.show);
        EXPECT_EQ(d.action, c.action) << c.policy.value_or("<absent>") << " show " << c.show;
        EXPECT_EQ(d.showCommand, c.passedShow) << c.policy.value_or("<absent>");
    }
}

// The cases show the rules. %n becomes a line break and %1 to %12 take inserts; a "!s!" suffix
// after a number is dropped. %%, %. and %! give the character itself, and %t gives a tab. %0 ends
// the text there, and a lone % at the end is dropped. Inserts are copied without being scanned
// again. A reference to a missing insert makes the whole result empty, which EXPECT_FALSE checks.
TEST(FormatMessageText, ExpandsLineBreaksInsertsAndEscapes) {
    EXPECT_EQ(FormatMessageText("Unable:%n%1", {"No such file"}), "Unable:\nNo such file");
    EXPECT_EQ(FormatMessageText("%2 then %1", {"a", "b"}), "b then a");
    EXPECT_EQ(FormatMessageText("%1!s! and %%, %. %! %t|", {"x"}), "x and %, . ! \t|");
    EXPECT_EQ(FormatMessageText("cut%0 here", {}), "cut");
    EXPECT_EQ(FormatMessageText("100%", {}), "100");
    EXPECT_EQ(FormatMessageText("%1", {"%2 stays %n"}), "%2 stays %n") << "inserts are not read";
    EXPECT_EQ(FormatMessageText(
                  "%12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "twelve"}),
              "twelve");
    EXPECT_FALSE(FormatMessageText("needs %2", {"one"}));
    EXPECT_FALSE(FormatMessageText("%1", {}));
}

// Records each box as "owned|" or "free|", then caption, text and box type joined by bars, and
// reports button 1. Only HR_FAIL has system text, so the other codes take the fallback path.
struct FakePresenter : MessageBoxPresenter {
    int ShowMessageBox(bool owned, const std::string& text, const std::string& caption,
                       uint32_t boxType) override {
        shown.push_back((owned ? "owned|" : "free|") + caption + "|" + text + "|" +
                        std::to_string(boxType));
        return 1;
    }
    std::optional<std::string> SystemErrorText(HResult code) override {
        if (code == HR_FAIL) {
            return "Unspecified error";
        }
        return std::nullopt;
    }
    std::vector<std::string> shown;
};

TEST(MessageBoxes, LoadFormatAndShowOrStaySilent) {
    TestContent content;
    content.SetString(1, "Unknown fatal error");
    content.SetString(3, "Failed to Start");
    content.SetString(6, "The embedded browser could not be managed:%n%1");
    content.SetString(7, "The discovery client could not be started.");
    content.SetString(8, "Needs %2");
    ContentStore store(content.Build());
    FakePresenter presenter;
    MessageBoxes boxes(store, presenter);
    // String 3 is the caption and string 7 the text. BOX_OK is recorded as 0 here, while both
    // error boxes below are recorded as 16, so ShowErrorMessage adds to the box type.
    EXPECT_EQ(boxes.ShowMessage(true, 3, 7, BOX_OK), 1);
    EXPECT_EQ(boxes.ShowErrorMessage(true, 3, 6, BOX_OK, HR_FAIL), 1);
    // HR_NOTIMPL has no system text, so string 1, "Unknown fatal error", fills %1 instead. The
    // false first argument is recorded as "free".
    EXPECT_EQ(boxes.ShowErrorMessage(false, 3, 6, BOX_OK, HR_NOTIMPL), 1);
    EXPECT_EQ(presenter.shown,
              (std::vector<std::string>{
                  "owned|Failed to Start|The discovery client could not be started.|0",
                  "owned|Failed to Start|The embedded browser could not be managed:\n"
                  "Unspecified error|16",
                  "free|Failed to Start|The embedded browser could not be managed:\n"
                  "Unknown fatal error|16"}));
    presenter.shown.clear();
    // A missing text or caption, or a failed format, returns 0 and calls the presenter not at all.
    EXPECT_EQ(boxes.ShowMessage(true, 3, 99, BOX_OK), 0) << "absent text";
    EXPECT_EQ(boxes.ShowMessage(true, 99, 7, BOX_OK), 0) << "absent caption";
    EXPECT_EQ(boxes.ShowMessage(true, 3, 8, BOX_OK, {"one"}), 0) << "formatting fails";
    EXPECT_TRUE(presenter.shown.empty());

    // Here the table has no string 1, so an error without system text has nothing for %1. The call
    // returns 0 and shows nothing.
    TestContent bare;
    bare.SetString(3, "Failed");
    bare.SetString(6, "%1");
    ContentStore bareStore(bare.Build());
    MessageBoxes bareBoxes(bareStore, presenter);
    EXPECT_EQ(bareBoxes.ShowErrorMessage(true, 3, 6, BOX_OK, HR_NOTIMPL), 0)
        << "no system text and no string 1";
    EXPECT_TRUE(presenter.shown.empty());
}

} // namespace
} // namespace orvdsc::test
