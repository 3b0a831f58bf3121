// A view's draws: the content takes the bitmap's pixels, and the backend is
// told what a draw changed, in squares of kChangeSquare pixels run together
// along each band, or nothing at all when the draw changed nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/view.h"
#include "toolkit_console/console_backend.h"

namespace {

// The window's picture: 225 pixels wide (a bitmap from 0 to 224), 256 high.
constexpr int kWidth = 225;
// Squares are 16 pixels wide and high, so 256 rows make exactly 16 bands, while 225 columns make
// 14 squares and one column over. That column tests the clipping at the right edge.
constexpr int kHeight = 256;

int drawsSeen = 0;
std::vector<BRect> changedSeen;

// Keeps a copy of the list for the test to compare once the draw has returned. Only the latest
// draw's list is held, while drawsSeen counts up until a test resets it.
void recordDraw(BView*, const std::vector<BRect>& changed) {
    ++drawsSeen;
    changedSeen = changed;
}

struct Change {
    int x, y;
};

// All four edges are inclusive, as in BRect: 32 to 47 is 16 pixels.
struct Square {
    int left, top, right, bottom;
};

struct DrawCase {
    const char* what;
    std::vector<Change> pixels;    // set to another colour before the draw
    std::vector<Square> expected;  // what the backend is told; none: no draw
};
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.what; }

class ViewDraw : public ::testing::TestWithParam<DrawCase> {
protected:
    // The first draw changes the whole content and would hide what a test changes, so it is made
    // here and then taken off the count. Each test starts with view and bitmap alike.
    void SetUp() override {
        platform::console::setDrawObserver(recordDraw);
        view.DrawBitmap(&bitmap);
        drawsSeen = 0;
    }
    void TearDown() override { platform::console::setDrawObserver(nullptr); }

    // BytesPerRow counts bytes and may include padding, so the row is found on a byte pointer and
    // x is added only after the cast to 16-bit pixels. Pixel (37, 100) lies 100 rows and 74 bytes
    // in.
    uint16_t* pixel(int x, int y) {
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bitmap.Bits()) + y * bitmap.BytesPerRow()) + x;
    }

    bool contentIsTheBitmap() const {
        // Stays false if ReadContent never calls back. The sizes are compared first so that memcmp
        // does not read past the end of the bitmap.
        bool same = false;
        view.ReadContent([&](const BView::Content& content) {
            same = content.bits.size() == size_t(bitmap.BitsLength()) &&
                   std::memcmp(content.bits.data(), bitmap.Bits(), content.bits.size()) == 0;
        });
        return same;
    }

    BBitmap bitmap{BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB15};
    BView view{BRect(0, 0, kWidth - 1, kHeight - 1), "picture", 0, 0};
};

TEST_P(ViewDraw, TellsWhatChanged) {
    const DrawCase& draw = GetParam();
    for (const Change& change : draw.pixels) *pixel(change.x, change.y) = 0x7FFF;
    view.DrawBitmap(&bitmap);
    EXPECT_TRUE(contentIsTheBitmap());
    if (draw.expected.empty()) {
        EXPECT_EQ(drawsSeen, 0) << "a draw that changed nothing was shown";
        return;
    }
    ASSERT_EQ(drawsSeen, 1);
    // Stops the test on a different count, which keeps the index below within changedSeen. The
    // order of the rectangles matters too.
    ASSERT_EQ(changedSeen.size(), draw.expected.size());
    for (size_t i = 0; i < draw.expected.size(); ++i) {
        const Square& square = draw.expected[i];
        EXPECT_EQ(changedSeen[i].left, square.left) << i;
        EXPECT_EQ(changedSeen[i].top, square.top) << i;
        EXPECT_EQ(changedSeen[i].right, square.right) << i;
        EXPECT_EQ(changedSeen[i].bottom, square.bottom) << i;
    }
}

// Columns 20 and 47 fall in squares 16 to 31 and 32 to 47, which touch and become one run. Columns
// 0 and 50 leave 16 to 47 unchanged between them, so two rectangles remain. Rows 15 and 16 lie in
// different bands, which are not joined even when one is right below the other.
INSTANTIATE_TEST_SUITE_P(
    Draws, ViewDraw,
    ::testing::Values(DrawCase{"the same picture again", {}, {}},
                      DrawCase{"one pixel", {{37, 100}}, {{32, 96, 47, 111}}},
                      DrawCase{"two squares side by side", {{20, 0}, {47, 15}}, {{16, 0, 47, 15}}},
                      DrawCase{"two squares apart in a band", {{0, 5}, {50, 10}}, {{0, 0, 15, 15}, {48, 0, 63, 15}}},
                      DrawCase{"two bands", {{100, 15}, {100, 16}}, {{96, 0, 111, 15}, {96, 16, 111, 31}}},
                      DrawCase{"the last column, a square of its own", {{224, 255}}, {{224, 240, 224, 255}}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique: "one pixel" becomes one_pixel.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The first draw, and a draw of another size, change everything.
TEST(ViewDrawSizes, ANewSizeChangesTheWholeContent) {
    platform::console::setDrawObserver(recordDraw);
    BView view(BRect(0, 0, kWidth - 1, kHeight - 1), "picture", 0, 0);
    drawsSeen = 0;
    // The second frame is 100 by 50, smaller than the view. Each draw must report a single
    // rectangle reaching the bitmap's own last pixel, (224, 255) and then (99, 49), not a list of
    // bands.
    for (const BRect frame : {BRect(0, 0, kWidth - 1, kHeight - 1), BRect(0, 0, 99, 49)}) {
        const BBitmap bitmap(frame, B_RGB15);
        view.DrawBitmap(&bitmap);
        ASSERT_EQ(changedSeen.size(), 1u);
        EXPECT_EQ(changedSeen[0].left, 0);
        EXPECT_EQ(changedSeen[0].top, 0);
        EXPECT_EQ(changedSeen[0].right, frame.right);
        EXPECT_EQ(changedSeen[0].bottom, frame.bottom);
    }
    EXPECT_EQ(drawsSeen, 2);
    platform::console::setDrawObserver(nullptr);
}

}  // namespace
