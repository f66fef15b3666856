// The right-to-left layer: display order of mixed text, numbers with and without
// preserveNumbers, and the labels that keep the text as written.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectTree.h"
#include "engine/ui/RtlText.h"

namespace {

using engine::Rtl::ToDisplayOrder;

// Checks engine::Rtl::ToDisplayOrder against pairs of logical and display strings, then checks
// that labels apply the same reordering. One parameterized test runs each row of the table with
// its own preserveNumbers flag. The label tests build an Engine before any GameObject and turn
// console logging off while they run. A label holds two strings: text() stays as written, and
// fixedText() is derived from it whenever the text or the flag changes.
struct OrderCase {
    const char* what;
    const char* logical;
    bool preserveNumbers;
    const char* display;
};

class DisplayOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DisplayOrder, Matches) {
    const OrderCase& c = GetParam();
    // The row's description is printed on failure, because two bidirectional strings are hard to
    // tell apart in a log.
    EXPECT_EQ(ToDisplayOrder(c.logical, c.preserveNumbers), c.display) << c.what;
}

// The two rows with 25 differ only in the flag. Without it the digits turn round with the letters
// and read 52; with it the run stays 25, though its place in the line is still worked out from
// right to left.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayOrder,
    ::testing::Values(
        OrderCase{"Arabic word", "مرحبا", false, "ابحرم"}, OrderCase{"Hebrew word", "שלום", false, "םולש"},
        OrderCase{"Latin text is left alone", "Floors: 12 (of 30)", true, "Floors: 12 (of 30)"},
        OrderCase{"numbers reversed without the flag", "لديك 25 قطعة", false, "ةعطق 52 كيدل"},
        OrderCase{"numbers kept with the flag", "لديك 25 قطعة", true, "ةعطق 25 كيدل"},
        OrderCase{"a time and a decimal stay whole", "الساعة 10:30 و 2.5", true, "2.5 و 10:30 ةعاسلا"},
        OrderCase{"Arabic-Indic digits with the flag", "العدد ١٢", true, "١٢ ددعلا"},
        OrderCase{"Arabic-Indic digits without it", "العدد ١٢", false, "٢١ ددعلا"},
        OrderCase{"Arabic inside a Latin line", "Hello مرحبا world", false, "Hello ابحرم world"},
        OrderCase{"Latin inside an Arabic line keeps its order", "مرحبا Storey 2 عالم", false,
                  "ملاع Storey 2 ابحرم"},
        OrderCase{"brackets are mirrored", "(مرحبا)", false, "(ابحرم)"},
        OrderCase{"placeholders survive", "التنزيل {0}", true, "{0} ليزنتلا"},
        OrderCase{"lines are ordered on their own", "مرحبا\nHello\nعالم", false, "ابحرم\nHello\nملاع"},
        OrderCase{"tags stay where they are", "<color=#ff0000>مرحبا</color>", false,
                  "<color=#ff0000>ابحرم</color>"},
        OrderCase{"a mark stays with its letter", "مَرحبا", false, "ابحرمَ"},
        OrderCase{"empty", "", true, ""}));

TEST(RtlTextLabel, KeepsTheTextAsWrittenAndDrawsTheDisplayOrder) {
    engine::Log::SetConsoleEnabled(false);
    engine::Engine engine;
    auto* go = engine::GameObject::Create("Label", nullptr, engine::GameObject::TransformKind::Rect);
    auto* label = go->AddComponent<engine::RtlText>();

    label->SetText("لديك 25 قطعة");
    EXPECT_EQ(label->text(), "لديك 25 قطعة");
    EXPECT_EQ(label->fixedText(), "ةعطق 52 كيدل");
    EXPECT_EQ(static_cast<engine::Text*>(label)->displayedText(), "ةعطق 52 كيدل");  // what is laid out

    label->SetPreserveNumbers(true);  // the flag re-orders the current text
    EXPECT_EQ(label->fixedText(), "ةعطق 25 كيدل");
    EXPECT_EQ(label->text(), "لديك 25 قطعة");

    // A copy gets the text as written (not the display order reversed once more).
    auto* copy = engine::Instantiate(*go);
    auto* copied = copy->GetComponent<engine::RtlText>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), "لديك 25 قطعة");
    // The flag has to travel with the text, otherwise the copy would draw 52 instead of 25.
    EXPECT_TRUE(copied->preserveNumbers());
    EXPECT_EQ(copied->fixedText(), "ةعطق 25 كيدل");
    engine::Log::SetConsoleEnabled(true);
}

TEST(RtlTextLabel, WorldSpaceLabelOrdersItsTextToo) {
    engine::Log::SetConsoleEnabled(false);
    engine::Engine engine;
    auto* label = engine::GameObject::Create("Sign")->AddComponent<engine::RtlText3D>();
    label->SetText("الطابق 3");
    // A single digit reads the same both ways, so this check holds without the flag.
    EXPECT_EQ(label->fixedText(), "3 قباطلا");
    label->SetPreserveNumbers(true);
    // Here the flag is set before the text, the reverse of the label test above. Two digits are
    // needed to see its effect, since 12 would otherwise come out as 21.
    label->SetText("الطابق 12");
    EXPECT_EQ(label->fixedText(), "12 قباطلا");
    EXPECT_EQ(label->text(), "الطابق 12");
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace
