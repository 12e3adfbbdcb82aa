// The loudness picture, drawn offscreen from curves built by hand: where the curves and the lines lie, the
// time axis shared with the other pictures, "No loudness", the pixel ratio and the readout.
#include "coded_wav.h"
#include "graph_geometry.h"
#include "graph_pass.h"
#include "graph_pictures.h"
#include "loudness_geometry.h"
#include "wav_builder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pelarion::render {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Ten seconds of a mono file at 8000 Hz: the time the loudness picture is drawn over.
const GraphData& TenSeconds() {
    static const GraphData data = [] {
        test::WavBuilder b;
        b.Channels = 1;
        b.SampleRate = 8000;
        b.Samples16(test::Sine(8000, 80000, 440.0, {0.25}));
        return ComputeGraphData(b.Bytes());
    }();
    return data;
}

// 100 steps (10 s): short-term at -20 LUFS for the first five seconds and -40 after, momentary 6 LU above
// it; the first three momentary and 29 short-term steps not yet full; integrated -26.
LoudnessData Curve() {
    LoudnessData loudness;
    loudness.Status = GraphStatus::Done;
    loudness.IntegratedLufs = -26.0;
    for (std::size_t i = 0; i < 100; ++i) {
        const float level = i < 50 ? -20.0F : -40.0F;
        loudness.Curve.Momentary.push_back(i < 3 ? kNaN : level + 6.0F);
        loudness.Curve.ShortTerm.push_back(i < 29 ? kNaN : level);
    }
    return loudness;
}

// Whether the picture has a pixel of colour within a few pixels of (x, y), allowing for antialiasing.
bool ColourNear(const QImage& image, double x, double y, QColor colour, int reach = 3) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
            if (!image.rect().contains(p)) {
                continue;
            }
            const QColor c = image.pixelColor(p);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60) {
                return true;
            }
        }
    }
    return false;
}

const QColor kShortTerm(30, 70, 140);
const QColor kIntegrated(200, 90, 20);
const QColor kTarget(20, 130, 60);

TEST(LoudnessPicture, DrawsTheCurvesAndTheLinesWhereTheirValuesLie) {
    const LoudnessData loudness = Curve();
    GraphView view;
    view.TargetLufs = -16.0;
    const QSize size(1000, 400);
    const QImage image = DrawLoudness(TenSeconds(), loudness, view, size);
    ASSERT_EQ(image.size(), size);
    const LoudnessGeometry geometry(TenSeconds(), loudness, view, size);
    // The short-term curve at -20 in the first half and -40 in the second, nothing before it is full.
    EXPECT_TRUE(ColourNear(image, geometry.XOfStep(40), geometry.YOfLufs(-20.0), kShortTerm));
    EXPECT_TRUE(ColourNear(image, geometry.XOfStep(80), geometry.YOfLufs(-40.0), kShortTerm));
    EXPECT_FALSE(ColourNear(image, geometry.XOfStep(80), geometry.YOfLufs(-20.0), kShortTerm));
    EXPECT_FALSE(ColourNear(image, geometry.XOfStep(10), geometry.YOfLufs(-20.0), kShortTerm));
    // The integrated loudness and the view's target across the whole lane.
    const QRect lane = geometry.Lane();
    for (const int x : {lane.left() + 2, lane.center().x(), lane.right() - 2}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(ColourNear(image, x, geometry.YOfLufs(-26.0), kIntegrated, 1));
        EXPECT_TRUE(ColourNear(image, x, geometry.YOfLufs(-16.0), kTarget, 1) ||
                    ColourNear(image, x + 6, geometry.YOfLufs(-16.0), kTarget, 1)); // dashed
    }
    EXPECT_FALSE(ColourNear(image, lane.center().x(), geometry.YOfLufs(-23.0), kTarget, 1));
}

TEST(LoudnessPicture, LinesUpItsTimeAxisWithTheOtherPictures) {
    const LoudnessData loudness = Curve();
    GraphView view;
    view.BeginFrame = 8000;
    view.EndFrame = 48000;
    for (const QSize size : {QSize(1000, 400), QSize(640, 200), kDefaultPictureSize}) {
        SCOPED_TRACE(size.width());
        const GraphGeometry levels(TenSeconds(), view, size);
        const LoudnessGeometry geometry(TenSeconds(), loudness, view, size);
        EXPECT_EQ(geometry.Lane().left(), levels.Lane(0).left());
        EXPECT_EQ(geometry.Lane().right(), levels.Lane(0).right());
        // Step 19 ends at 2 s, frame 16000.
        EXPECT_DOUBLE_EQ(geometry.XOfStep(19), levels.XOfFrame(16000));
    }
}

TEST(LoudnessPicture, SaysNoLoudnessAndKeepsTheTarget) {
    LoudnessData none;
    none.Status = GraphStatus::ReadFailed;
    none.Reason = "The loudness could not be measured";
    const QSize size(1000, 400);
    const QImage image = DrawLoudness(TenSeconds(), none, {}, size);
    const LoudnessGeometry geometry(TenSeconds(), none, {}, size);
    const QRect lane = geometry.Lane();
    EXPECT_TRUE(ColourNear(image, lane.left() + 2, geometry.YOfLufs(-23.0), kTarget, 1));
    int curvePixels = 0;
    for (int y = lane.top(); y <= lane.bottom(); ++y) {
        for (int x = lane.left(); x <= lane.right(); ++x) {
            curvePixels += image.pixelColor(x, y) == kShortTerm ? 1 : 0;
        }
    }
    EXPECT_EQ(curvePixels, 0);
    // Something written in the middle of the lane.
    int dark = 0;
    for (int x = lane.left(); x <= lane.right(); ++x) {
        dark += image.pixelColor(x, lane.center().y()).lightness() < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 0);
    // A file without graph data has no picture but its reason.
    GraphData empty;
    EXPECT_EQ(DrawLoudness(empty, none, {}, size).size(), size);
}

TEST(LoudnessPicture, KeepsItsLayoutAtAPixelRatio) {
    const LoudnessData loudness = Curve();
    GraphView sharp;
    sharp.PixelRatio = 2.0;
    const LoudnessGeometry plain(TenSeconds(), loudness, {}, QSize(800, 300));
    const LoudnessGeometry doubled(TenSeconds(), loudness, sharp, QSize(1600, 600));
    EXPECT_EQ(doubled.Time().FontPixels(), 2 * plain.Time().FontPixels());
    EXPECT_NEAR(doubled.Lane().left(), 2 * plain.Lane().left(), 1);
    EXPECT_NEAR(doubled.Lane().width(), 2 * plain.Lane().width(), 2);
    EXPECT_EQ(DrawLoudness(TenSeconds(), loudness, sharp, QSize(1600, 600)).size(), QSize(1600, 600));
}

TEST(LoudnessPicture, ReadsTheCurveUnderThePointer) {
    const LoudnessData loudness = Curve();
    const QSize size(1000, 400);
    const LoudnessGeometry geometry(TenSeconds(), loudness, {}, size);
    const QRect lane = geometry.Lane();
    const int y = lane.center().y();
    const auto at = [&](std::size_t step) { return QPoint(static_cast<int>(geometry.XOfStep(step)), y); };
    struct Row {
        const char* name;
        QPoint point;
        bool inside;
        double momentary; // NaN: none
        double shortTerm;
    } rows[] = {
        {"not_full_yet", at(1), true, std::nan(""), std::nan("")},
        {"momentary_only", at(10), true, -14.0, std::nan("")},
        {"first_half", at(40), true, -14.0, -20.0},
        {"second_half", at(90), true, -34.0, -40.0},
        {"left_of_the_lane", QPoint(lane.left() - 3, y), false, 0, 0},
        {"below_the_lane", QPoint(lane.center().x(), lane.bottom() + 3), false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto reading = ReadLoudness(geometry, row.point);
        ASSERT_EQ(reading.has_value(), row.inside);
        if (!row.inside) {
            continue;
        }
        EXPECT_NEAR(reading->Seconds, TenSeconds().Seconds(geometry.Time().FrameAtX(row.point.x() + 0.5)),
                    1e-9);
        EXPECT_NEAR(reading->Lufs, geometry.LufsAtY(y + 0.5), 1e-9);
        EXPECT_EQ(std::isnan(reading->Momentary), std::isnan(row.momentary));
        EXPECT_EQ(std::isnan(reading->ShortTerm), std::isnan(row.shortTerm));
        if (!std::isnan(row.momentary)) {
            EXPECT_DOUBLE_EQ(reading->Momentary, row.momentary);
        }
        if (!std::isnan(row.shortTerm)) {
            EXPECT_DOUBLE_EQ(reading->ShortTerm, row.shortTerm);
        }
    }
    // Nothing to read where there is no curve.
    const LoudnessData none;
    const LoudnessGeometry empty(TenSeconds(), none, {}, size);
    const auto reading = ReadLoudness(empty, at(40));
    ASSERT_TRUE(reading.has_value());
    EXPECT_TRUE(std::isnan(reading->Momentary) && std::isnan(reading->ShortTerm));
}

TEST(LoudnessPicture, AxisReachesTheTargetAndLoudCurves) {
    LoudnessData loud = Curve();
    loud.Curve.Momentary[60] = 3.2F;
    GraphView view;
    view.TargetLufs = -70.0;
    const LoudnessGeometry geometry(TenSeconds(), loud, view, QSize(1000, 400));
    EXPECT_LE(geometry.Bottom(), -80.0);
    EXPECT_GE(geometry.Top(), 5.0);
    // -inf lies on the bottom edge, and values beyond the axis at its edges.
    EXPECT_DOUBLE_EQ(geometry.YOfLufs(-std::numeric_limits<double>::infinity()),
                     geometry.Lane().top() + geometry.Lane().height());
    EXPECT_DOUBLE_EQ(geometry.YOfLufs(40.0), geometry.Lane().top());
}

} // namespace
} // namespace pelarion::render
