// How the pictures lay out their text and marks: level labels that stay apart for any number of lanes,
// text that grows with the picture, a time axis in clock time for long files, clipped runs marked where
// they are.
#include "axis_ticks.h"
#include "coded_wav.h"
#include "graph_geometry.h"
#include "graph_pass.h"
#include "graph_pictures.h"
#include "level_axis.h"
#include "picture_parts.h"
#include "wav_builder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pelarion::render {
namespace {

GraphData SineOf(int channels, int frames = 4800) {
    test::WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = 48000;
    std::vector<double> amplitudes(static_cast<std::size_t>(channels), 0.9);
    b.Samples16(test::Sine(48000, frames, 1000.0, amplitudes));
    return ComputeGraphData(b.Bytes());
}

TEST(PictureLayout, KeepsTheLevelLabelsApartForAnyNumberOfLanes) {
    struct Row {
        const char* name;
        QSize size;
        // Labels every lane shows at least: the edges and the middle where there is room.
        std::size_t fewest;
    } rows[] = {
        {"default_size", kDefaultPictureSize, 3},
        // A window's picture: low lanes, fewer labels, still apart.
        {"window", QSize(1000, 350), 1},
    };
    for (const Row& row : rows) {
        for (int lanes = 1; lanes <= 8; ++lanes) {
            const GraphData data = SineOf(lanes);
            for (const LevelAxis axis : {LevelAxis::Percent, LevelAxis::Dbfs}) {
                SCOPED_TRACE(::testing::Message() << row.name << ", " << lanes << " lanes, "
                                                  << (axis == LevelAxis::Percent ? "percent" : "dBFS"));
                GraphView view;
                view.Levels = axis;
                const GraphGeometry geometry(data, view, row.size);
                ASSERT_EQ(geometry.Lanes(), static_cast<std::size_t>(lanes));
                std::vector<QRect> boxes;
                for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
                    const QRect lane = geometry.Lane(c);
                    const std::vector<AxisLabel> labels = LevelAxisLabels(geometry, c);
                    EXPECT_GE(labels.size(), row.fewest) << "lane " << c;
                    for (const AxisLabel& label : labels) {
                        EXPECT_GE(label.Box.top(), lane.top()) << label.Text.toStdString();
                        EXPECT_LE(label.Box.bottom(), lane.bottom()) << label.Text.toStdString();
                        EXPECT_LT(label.Box.right(), lane.left()) << label.Text.toStdString();
                        boxes.push_back(label.Box);
                    }
                    boxes.push_back(detail::LaneNameBox(geometry, c));
                }
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                        EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "boxes " << i << " and " << j;
                    }
                }
            }
        }
    }
}

TEST(PictureLayout, ScalesTheTextWithThePicture) {
    const GraphData data = SineOf(2);
    struct Row {
        const char* name;
        QSize size;
        int least, most;
    } rows[] = {
        // A saved picture printed on a page: about 8 points over 17 cm.
        {"default", kDefaultPictureSize, 20, 24},
        {"double", QSize(3200, 1600), 40, 48},
        // The window's pictures keep a readable size.
        {"window", QSize(1000, 350), 10, 14},
        {"tiny", QSize(120, 90), 10, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GraphGeometry geometry(data, {}, row.size);
        EXPECT_GE(geometry.FontPixels(), row.least);
        EXPECT_LE(geometry.FontPixels(), row.most);
    }
    // The label text drawn is as high as the geometry says: the title's ink grows with the picture.
    const auto inkHeight = [&](QSize size) {
        const QImage image = DrawLevels(data, {}, size);
        const GraphGeometry geometry(data, {}, size);
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < geometry.Lane(0).top(); ++y) {
            for (int x = geometry.Lane(0).left(); x < geometry.Lane(0).right(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        return bottom - top + 1;
    };
    EXPECT_GE(inkHeight(kDefaultPictureSize), 15);
    EXPECT_NEAR(inkHeight(QSize(3200, 1600)), 2 * inkHeight(kDefaultPictureSize), 3);
}

TEST(PictureLayout, WritesTheTimeAxisInClockTimeForLongRanges) {
    struct Row {
        const char* name;
        double from, to, least;
        const char* separator;
        double step;
        std::vector<std::string> labels; // the first ones and the last
        const char* unit;
    } rows[] = {
        // Short ranges: seconds with the decimals the step needs, as before.
        {"seconds", 0.0, 20.0, 2.0, ".", 2.0, {"0", "2", "20"}, "s"},
        {"milliseconds", 1.2, 1.21, 0.002, ",", 0.002, {"1,200", "1,202", "1,210"}, "s"},
        // From a minute on: clock time, in steps round on a clock.
        {"ten_minutes", 0.0, 600.0, 40.0, ".", 60.0, {"0:00", "1:00", "10:00"}, "m:ss"},
        {"one_hour", 0.0, 3600.0, 250.0, ".", 300.0, {"0:00:00", "0:05:00", "1:00:00"}, "h:mm:ss"},
        {"seconds_steps", 50.0, 100.0, 12.0, ".", 15.0, {"1:00", "1:15", "1:30"}, "m:ss"},
        {"day", 0.0, 86400.0, 8000.0, ".", 10800.0, {"0:00:00", "3:00:00", "24:00:00"}, "h:mm:ss"},
        // Zoomed into a long file: clock time with the step's decimals.
        {"zoomed_late",
         3661.2,
         3661.3,
         0.04,
         ",",
         0.05,
         {"1:01:01,20", "1:01:01,25", "1:01:01,30"},
         "h:mm:ss"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TimeAxis axis = TimeAxisBetween(row.from, row.to, row.least);
        EXPECT_DOUBLE_EQ(axis.Step, row.step);
        ASSERT_GE(axis.Ticks.size(), row.labels.size());
        std::vector<std::string> labels;
        for (std::size_t i = 0; i + 1 < row.labels.size(); ++i) {
            labels.push_back(TimeText(axis, axis.Ticks[i], row.separator));
        }
        labels.push_back(TimeText(axis, axis.Ticks.back(), row.separator));
        EXPECT_EQ(labels, row.labels);
        EXPECT_EQ(TimeUnit(axis), row.unit);
    }
    // A time a hair under a whole second, as frames give it, reads as that second.
    const TimeAxis minutes = TimeAxisBetween(0.0, 600.0, 40.0);
    EXPECT_EQ(TimeText(minutes, 119.99999999, "."), "2:00");
}

TEST(PictureLayout, MarksClippedRunsOnTheirLaneAtTheirTime) {
    // Two channels of quiet; channel 2 clips for 4 samples at frame 30000 and for 3 at the very end.
    constexpr int kFrames = 48000;
    std::vector<std::int16_t> samples(2 * kFrames, 100);
    for (int f = 30000; f < 30004; ++f) {
        samples[2 * static_cast<std::size_t>(f) + 1] = 32767;
    }
    for (int f = kFrames - 3; f < kFrames; ++f) {
        samples[2 * static_cast<std::size_t>(f) + 1] = -32768;
    }
    test::WavBuilder b;
    b.SampleRate = 48000;
    b.Samples16(samples);
    GraphData data = ComputeGraphData(b.Bytes());
    ASSERT_EQ(data.PerChannel[1].ClippedRuns.size(), 2U);
    data.Levels.clear(); // no extremes' markers: only the runs are red
    const auto red = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80; };
    for (const QSize size : {kDefaultPictureSize, QSize(1000, 350)}) {
        SCOPED_TRACE(size.width());
        const QImage image = DrawLevels(data, {}, size);
        const GraphGeometry geometry(data, {}, size);
        const QRect first = geometry.Lane(0);
        const QRect second = geometry.Lane(1);
        for (const std::int64_t frame : {std::int64_t{30002}, std::int64_t{kFrames - 1}}) {
            const int x = static_cast<int>(std::floor(geometry.XOfFrame(static_cast<double>(frame))));
            SCOPED_TRACE(frame);
            EXPECT_TRUE(red(image.pixel(x, second.top())));
            EXPECT_TRUE(red(image.pixel(x, second.bottom())));
            EXPECT_FALSE(red(image.pixel(x, first.top())));
            EXPECT_FALSE(red(image.pixel(x, second.center().y())));
        }
        // Nowhere else along the lane's edge.
        int marked = 0;
        for (int x = second.left(); x <= second.right(); ++x) {
            marked += red(image.pixel(x, second.top())) ? 1 : 0;
        }
        EXPECT_LE(marked, 6);
        // A zoomed view shows the run stretched over its frames' width.
        GraphView zoom;
        zoom.BeginFrame = 29990;
        zoom.EndFrame = 30010;
        const QImage zoomed = DrawLevels(data, zoom, size);
        const GraphGeometry zoomedGeometry(data, zoom, size);
        const int from = static_cast<int>(std::ceil(zoomedGeometry.XOfFrame(30000)));
        const int to = static_cast<int>(std::floor(zoomedGeometry.XOfFrame(30004))) - 1;
        EXPECT_TRUE(red(zoomed.pixel(from, second.top())));
        EXPECT_TRUE(red(zoomed.pixel(to, second.top())));
        EXPECT_FALSE(red(zoomed.pixel(from - 3, second.top())));
        EXPECT_FALSE(red(zoomed.pixel(to + 3, second.top())));
    }
}

} // namespace
} // namespace pelarion::render
