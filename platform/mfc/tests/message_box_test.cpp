// Message boxes without a display: logged, answered with the default button.
#include "platform/mfc/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageBox, AnswersWithTheDefaultButton)
{
    // Each row pairs the flags with the expected answer. The MB_DEFBUTTON flag picks a button by
    // its place in the set: the second of MB_YESNO is IDNO, the third of MB_YESNOCANCEL is
    // IDCANCEL.
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_OK | MB_DEFBUTTON3, IDOK},       // no third button: the first answers
        {MB_YESNO | MB_DEFBUTTON4, IDYES},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The type is printed in hexadecimal on failure, since the flags are easier to tell apart
        // that way.
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << std::hex << c.type;
        ::testing::internal::GetCapturedStderr();
    }
}

TEST(MessageBox, WritesCaptionAndText)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox("Corrupt file.\nSecond line", MB_OK | MB_ICONERROR), IDOK);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The line break inside the text is kept and one more ends the message. The caption is left
    // open here, so the text is searched for and not compared whole.
    EXPECT_NE(err.find("Corrupt file.\nSecond line\n"), std::string::npos) << err;
    ::testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "t", nullptr, MB_OK);
    // A null caption is replaced by "Error".
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Error] t\n");
}

} // namespace

namespace {

TEST(MessageBox, HookAnswersEachBoxAndSeesItsText)
{
    std::vector<std::string> seen;
    // One answer for each box in call order, so the array needs as many entries as boxes shown
    // while the hook is set.
    int answers[] = {IDNO, 0, IDCANCEL};
    size_t next = 0;
    // The hook holds references to local variables, so it must be taken out before the test
    // returns. It builds strings from both texts, which relies on a null text or caption being
    // replaced before the call.
    HvlSetMessageBoxHook([&](HWND, LPCSTR text, LPCSTR caption, UINT type) {
        seen.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type));
        return answers[next++];
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "first", "c", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "second", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO); // 0: the default
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, "c", MB_YESNOCANCEL | MB_ICONWARNING), IDCANCEL);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(HvlSetMessageBoxHook(nullptr) == nullptr); // hands the old hook back
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "c|first|3");
    // The type arrives unchanged: 260 is MB_YESNO, 4, plus MB_DEFBUTTON2, 256. In the same way 51
    // below is 3 plus 48 for the warning icon.
    EXPECT_EQ(seen[1], "Error|second|260");
    EXPECT_EQ(seen[2], "c||51");

    // Without a hook the default button answers again.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_YESNOCANCEL), IDYES);
    ::testing::internal::GetCapturedStderr();
}

} // namespace
