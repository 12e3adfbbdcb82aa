// The level picture and the spectrogram, drawn offscreen: sizes, PNG files, where the sound shows, the
// report's extremes marked at the report's times, aligned time axes, partial data, zoom and the readout.
#include "coded_wav.h"
#include "graph_geometry.h"
#include "graph_pass.h"
#include "graph_pictures.h"
#include "graph_readout.h"
#include "wav_builder.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace pelarion::render {
namespace {

// The graph data of 16-bit samples (interleaved).
GraphData GraphOf(int channels, int rate, const std::vector<std::int16_t>& samples,
                  const GraphProgress& progress = {}) {
    test::WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = rate;
    b.Samples16(samples);
    return ComputeGraphData(b.Bytes(), {}, progress);
}

// One second of silence at 8000 Hz with a spike up at frame 6000 and one down at frame 2000.
GraphData Spikes() {
    std::vector<std::int16_t> samples(8000, 0);
    samples[6000] = 26214;  // 80 %
    samples[2000] = -19661; // -60 %
    return GraphOf(1, 8000, samples);
}

int Floor(double v) {
    return static_cast<int>(std::floor(v));
}

// The same data without envelope or markers: what a picture shows besides them.
GraphData WithoutEnvelope(GraphData data) {
    for (ChannelGraph& channel : data.PerChannel) {
        channel.Envelope.assign(channel.Envelope.size(), EnvelopeColumn{});
    }
    data.Levels.clear();
    return data;
}

bool Greenish(QColor c) {
    return c.green() > c.red() + 50 && c.green() > c.blue() + 30;
}

TEST(GraphPictures, HaveTheRequestedSize) {
    const GraphData stereo = GraphOf(2, 44100, test::Sine(44100, 44100, 1000.0, {0.5, 0.25}));
    GraphData none;
    none.Reason = "No samples";
    struct Row {
        const char* name;
        const GraphData* data;
        QSize size;
    } rows[] = {
        {"default", &stereo, kDefaultPictureSize}, {"vga", &stereo, QSize(640, 480)},
        {"tiny", &stereo, QSize(120, 90)},         {"large", &stereo, QSize(3000, 1500)},
        {"no_graphs", &none, QSize(800, 400)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QImage& image :
             {DrawLevels(*row.data, {}, row.size), DrawSpectrogram(*row.data, {}, row.size)}) {
            EXPECT_EQ(image.size(), row.size);
            // Something is drawn: not one colour all over.
            std::set<QRgb> colours;
            for (int y = 0; y < image.height(); y += 3) {
                for (int x = 0; x < image.width(); x += 3) {
                    colours.insert(image.pixel(x, y));
                }
            }
            EXPECT_GT(colours.size(), 2U);
        }
    }
    EXPECT_EQ(DrawLevels(stereo).size(), QSize(1600, 800));
    EXPECT_EQ(DrawSpectrogram(stereo).size(), QSize(1600, 800));
}

TEST(GraphPictures, AreSavedAsPngFiles) {
    const GraphData data = GraphOf(1, 8000, test::Sine(8000, 8000, 440.0, {0.5}));
    test::TempDir dir;
    const QImage levels = DrawLevels(data);
    const QString path = QString::fromStdString((dir.Path() / "take-levels.png").string());
    QString error;
    ASSERT_TRUE(SavePng(levels, path, error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage loaded(path);
    EXPECT_EQ(loaded.size(), QSize(1600, 800));
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), levels);

    const QString nowhere = QString::fromStdString((dir.Path() / "missing" / "x.png").string());
    error.clear();
    EXPECT_FALSE(SavePng(levels, nowhere, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(GraphPictures, ShowASinesFrequencyBrightAndTheRestDark) {
    const GraphData sine = GraphOf(1, 44100, test::Sine(44100, 44100, 1000.0, {0.5}));
    for (const FrequencyAxis axis : {FrequencyAxis::Linear, FrequencyAxis::Logarithmic}) {
        SCOPED_TRACE(axis == FrequencyAxis::Linear ? "linear" : "logarithmic");
        GraphView view;
        view.Frequencies = axis;
        const QImage image = DrawSpectrogram(sine, view);
        const GraphGeometry geometry(sine, view, image.size());
        const QRect lane = geometry.Lane(0);
        const int x = lane.center().x();
        int brightest = lane.top();
        for (int y = lane.top(); y <= lane.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) > qGray(image.pixel(x, brightest))) {
                brightest = y;
            }
        }
        // Within the rows of the bins next to 1 kHz.
        const double bin = sine.BinHz(1);
        EXPECT_GE(brightest, Floor(geometry.YOfHz(0, 1000.0 + 2 * bin)));
        EXPECT_LE(brightest, Floor(geometry.YOfHz(0, 1000.0 - 2 * bin)));
        EXPECT_GT(qGray(image.pixel(x, brightest)), 180);
        EXPECT_LT(qGray(image.pixel(x, Floor(geometry.YOfHz(0, 10000.0)))), 40);
        EXPECT_LT(qGray(image.pixel(x, Floor(geometry.YOfHz(0, 300.0)))), 40);
    }
}

TEST(GraphPictures, ReadASteadySinesLevelOverAnyRange) {
    // A -6.02 dBFS sine at 1 kHz, between two bins of a 2048-point FFT at 48 kHz: the same level over the
    // whole file as over ranges shorter than a window, and the rest of the spectrum stays dark.
    constexpr int kRate = 48000;
    test::WavBuilder b;
    b.Channels = 1;
    b.SampleRate = kRate;
    b.Samples16(test::Sine(kRate, kRate, 1000.0, {0.5}));
    const std::vector<std::uint8_t> bytes = b.Bytes();
    struct Row {
        const char* name;
        std::int64_t begin, end;
    } rows[] = {
        {"whole_file", 0, -1},
        {"100_ms", 24000, 28800},
        {"10_ms", 24000, 24480},
        {"4_ms", 24000, 24192},
        // Shorter than a period, and at the file's very start.
        {"1_ms_at_start", 0, 48},
    };
    const double level = 20.0 * std::log10(0.5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphOptions options;
        options.BeginFrame = row.begin;
        options.EndFrame = row.end;
        const GraphData data = ComputeGraphData(bytes, options);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        ASSERT_EQ(data.FftSize, 2048U);
        // The graph data: the highest bin of every slice.
        for (std::size_t s = 0; s < data.Slices; ++s) {
            const float* slice = data.PerChannel[0].Slice(s, data.Bins);
            EXPECT_NEAR(*std::max_element(slice, slice + data.Bins), level, 0.1) << "slice " << s;
        }
        // The readout on the sine's rows, in the middle of the picture.
        const GraphGeometry geometry(data, {}, kDefaultPictureSize);
        const QRect lane = geometry.Lane(0);
        const int y = Floor(geometry.YOfHz(0, 1000.0));
        float top = kSpectrumFloorDb;
        for (int dy = -1; dy <= 1; ++dy) {
            const std::optional<PointReading> reading =
                ReadSpectrogram(geometry, QPoint(lane.center().x(), y + dy));
            ASSERT_TRUE(reading && reading->Db);
            top = std::max(top, *reading->Db);
        }
        EXPECT_NEAR(top, level, 0.1);
        const std::optional<float> far =
            SpectrumAt(geometry, 0, lane.center().x(), Floor(geometry.YOfHz(0, 12000.0)));
        ASSERT_TRUE(far);
        EXPECT_LT(*far, -80.0F);
    }
}

TEST(GraphPictures, DrawTheEnvelopeFromPeakToPeakWithTheRmsInside) {
    // A 1 kHz sine at 8000 Hz reaches exactly +-50 %; its RMS is 35 %. Without its markers, so that only the
    // envelope tells the pictures apart.
    GraphData sine = GraphOf(1, 8000, test::Sine(8000, 8000, 1000.0, {0.5}));
    sine.Levels.clear();
    for (const LevelAxis axis : {LevelAxis::Percent, LevelAxis::Dbfs}) {
        SCOPED_TRACE(axis == LevelAxis::Percent ? "percent" : "dBFS");
        GraphView view;
        view.Levels = axis;
        const QImage image = DrawLevels(sine, view);
        const QImage bare = DrawLevels(WithoutEnvelope(sine), view);
        const GraphGeometry geometry(sine, view, image.size());
        const QRect lane = geometry.Lane(0);
        const int top = Floor(geometry.YOfLevel(0, 0.5));
        const int bottom = static_cast<int>(std::ceil(geometry.YOfLevel(0, -0.5))) - 1;
        for (const int x : {lane.left() + 1, lane.center().x(), lane.right() - 1}) {
            for (int y = lane.top(); y <= lane.bottom(); ++y) {
                EXPECT_EQ(image.pixel(x, y) != bare.pixel(x, y), y >= top && y <= bottom) << x << ", " << y;
            }
            // Peak colour near the peaks, RMS colour in the middle.
            const int nearTop = Floor(geometry.YOfLevel(0, 0.45));
            const int nearBottom = Floor(geometry.YOfLevel(0, -0.45));
            EXPECT_EQ(image.pixel(x, nearTop), image.pixel(x, nearBottom));
            EXPECT_NE(image.pixel(x, nearTop), image.pixel(x, Floor(geometry.YOfLevel(0, 0.3))));
            EXPECT_EQ(image.pixel(x, Floor(geometry.YOfLevel(0, 0.3))),
                      image.pixel(x, Floor(geometry.YOfLevel(0, -0.3))));
        }
    }
}

TEST(GraphPictures, MarkTheReportsExtremesAtTheReportsTimes) {
    const GraphData data = Spikes();
    ASSERT_EQ(data.Levels.size(), 1U);
    ASSERT_EQ(data.Levels[0].MaxFrame, 6001); // the report counts frames from 1
    ASSERT_EQ(data.Levels[0].MinFrame, 2001);
    const QImage image = DrawLevels(data);
    const QImage unmarked = DrawLevels(WithoutEnvelope(data));
    const GraphGeometry geometry(data, {}, image.size());
    const ChannelLevels& levels = data.Levels[0];
    for (const bool maximum : {true, false}) {
        SCOPED_TRACE(maximum ? "maximum" : "minimum");
        const std::int64_t frame = maximum ? levels.MaxFrame : levels.MinFrame;
        const double level = (maximum ? levels.MaxValue : levels.MinValue) / data.FullScale;
        const int x = Floor(geometry.XOfFrame(static_cast<double>(frame)));
        // The triangle lies above a maximum, below a minimum.
        const QPoint inside(x, Floor(geometry.YOfLevel(0, level)) + (maximum ? -4 : 4));
        const QColor colour = image.pixelColor(inside);
        EXPECT_NE(image.pixel(inside), unmarked.pixel(inside));
        if (maximum) {
            EXPECT_GT(colour.red(), colour.green() + 80);
        } else {
            EXPECT_TRUE(Greenish(colour));
        }
        // The readout at the marker's pixel column gives the report's time, within a pixel.
        const std::optional<PointReading> reading =
            ReadLevels(geometry, QPoint(x, geometry.Lane(0).center().y()));
        ASSERT_TRUE(reading);
        EXPECT_NEAR(reading->Seconds, static_cast<double>(frame) / 8000.0, 1.0 / geometry.Lane(0).width());
    }
}

TEST(GraphPictures, ZoomIntoATimeRange) {
    const GraphData data = Spikes();
    GraphView zoom;
    zoom.BeginFrame = 4000;
    zoom.EndFrame = 8000;
    const QImage image = DrawLevels(data, zoom);
    const GraphGeometry geometry(data, zoom, image.size());
    const QRect lane = geometry.Lane(0);
    // Frame 6001 lies half-way through the range: the maximum's marker in the middle of the lane.
    EXPECT_NEAR(geometry.XOfFrame(6001), lane.left() + lane.width() / 2.0, 1.0);
    const int y = Floor(geometry.YOfLevel(0, data.Levels[0].MaxValue / data.FullScale));
    EXPECT_GT(image.pixelColor(Floor(geometry.XOfFrame(6001)), y - 4).red(), 150);
    // The minimum at frame 2001 lies outside: no green marker anywhere.
    int green = 0;
    for (int py = 0; py < image.height(); ++py) {
        for (int px = 0; px < image.width(); ++px) {
            green += Greenish(image.pixelColor(px, py)) ? 1 : 0;
        }
    }
    EXPECT_EQ(green, 0);
    // The envelope's spike sits under the marker, stretched over the columns of its frame only.
    const std::optional<EnvelopeColumn> spike = EnvelopeAt(geometry, 0, Floor(geometry.XOfFrame(6000.5)));
    ASSERT_TRUE(spike);
    EXPECT_FLOAT_EQ(spike->Max, 26214.0F / 32768.0F);
    const std::optional<EnvelopeColumn> quiet = EnvelopeAt(geometry, 0, lane.left() + 10);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->Max, 0.0F);
}

TEST(GraphPictures, LineUpTheTimeAxesOfBothPictures) {
    const GraphData stereo = GraphOf(2, 44100, test::Sine(44100, 3 * 44100, 1000.0, {0.5, 0.25}));
    const QImage levels = DrawLevels(stereo);
    const QImage spectrogram = DrawSpectrogram(stereo);
    const GraphGeometry geometry(stereo, {}, levels.size());
    const QRect last = geometry.Lane(1);
    const int row = last.bottom() + 2; // the tick marks below the last lane
    int ticks = 0;
    for (int x = last.left(); x <= last.right(); ++x) {
        const bool tick = qGray(levels.pixel(x, row)) < 128;
        EXPECT_EQ(tick, qGray(spectrogram.pixel(x, row)) < 128) << x;
        ticks += tick ? 1 : 0;
    }
    EXPECT_GE(ticks, 3);
}

TEST(GraphPictures, ShowPartialDataAsFarAsItCame) {
    // Stopped after the first quarter: the spectrogram's right part shows no data yet.
    std::atomic<bool> stop{false};
    GraphProgress progress;
    progress.Cancel = &stop;
    progress.Update = [&](const GraphData&) { stop = true; };
    const GraphData partial = GraphOf(2, 44100, test::Sine(44100, 262144, 1000.0, {0.5, 0.5}), progress);
    ASSERT_EQ(partial.Status, GraphStatus::Cancelled);
    const QImage image = DrawSpectrogram(partial);
    const GraphGeometry geometry(partial, {}, image.size());
    const QRect lane = geometry.Lane(0);
    const int y = Floor(geometry.YOfHz(0, 1000.0));
    EXPECT_GT(qGray(image.pixel(lane.left() + lane.width() / 8, y)), 180);
    EXPECT_EQ(image.pixelColor(lane.left() + 3 * lane.width() / 4, y), QColor(48, 48, 48));
    EXPECT_FALSE(SpectrumAt(geometry, 0, lane.left() + 3 * lane.width() / 4, y));
    EXPECT_FALSE(EnvelopeAt(geometry, 0, lane.left() + 3 * lane.width() / 4));
    EXPECT_TRUE(EnvelopeAt(geometry, 0, lane.left() + lane.width() / 8));
}

TEST(GraphPictures, MapPixelsToTimeLevelAndFrequencyAndBack) {
    const GraphData sine = GraphOf(1, 44100, test::Sine(44100, 44100, 1000.0, {0.5}));
    struct Row {
        const char* name;
        LevelAxis levels;
        FrequencyAxis frequencies;
    } rows[] = {
        {"percent_linear", LevelAxis::Percent, FrequencyAxis::Linear},
        {"dbfs_logarithmic", LevelAxis::Dbfs, FrequencyAxis::Logarithmic},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphView view;
        view.Levels = row.levels;
        view.Frequencies = row.frequencies;
        const GraphGeometry geometry(sine, view, kDefaultPictureSize);
        const QRect lane = geometry.Lane(0);
        for (int x = lane.left(); x <= lane.right(); x += 37) {
            EXPECT_NEAR(geometry.XOfFrame(geometry.FrameAtX(x)), x, 1e-6);
        }
        for (int y = lane.top(); y <= lane.bottom(); y += 7) {
            EXPECT_NEAR(geometry.YOfLevel(0, geometry.LevelAtY(0, y)), y, 1e-6);
            EXPECT_NEAR(geometry.YOfHz(0, geometry.HzAtY(0, y)), y, 1e-6);
        }
        const int x = lane.center().x();
        // The spectrogram's readout on the sine's row: about 1 kHz, about -6 dBFS.
        const std::optional<PointReading> spectrum =
            ReadSpectrogram(geometry, QPoint(x, Floor(geometry.YOfHz(0, 1000.0))));
        ASSERT_TRUE(spectrum);
        EXPECT_NEAR(spectrum->Seconds, 0.5, 1.0 / lane.width());
        EXPECT_NEAR(
            spectrum->Hz, 1000.0,
            std::abs(geometry.HzAtY(0, lane.center().y()) - geometry.HzAtY(0, lane.center().y() + 2)) + 1);
        ASSERT_TRUE(spectrum->Db);
        EXPECT_NEAR(*spectrum->Db, -6.0, 2.0);
        // The level picture's readout at the sine's peak.
        const std::optional<PointReading> level =
            ReadLevels(geometry, QPoint(x, Floor(geometry.YOfLevel(0, 0.5))));
        ASSERT_TRUE(level);
        EXPECT_NEAR(level->Level, 0.5, 0.01);
        EXPECT_NEAR(level->LevelDb, -6.02, 0.2);
        ASSERT_TRUE(level->Envelope);
        EXPECT_NEAR(level->Envelope->Max, 0.5, 1e-4);
        // A pixel column holds less than a period: its RMS is near the sine's, not exactly it.
        EXPECT_NEAR(level->Envelope->Rms, 0.5 / std::sqrt(2.0), 0.02);
        // Outside the lanes there is nothing to read.
        EXPECT_FALSE(ReadLevels(geometry, QPoint(2, 2)));
        EXPECT_FALSE(ReadSpectrogram(geometry, QPoint(lane.right() + 5, lane.center().y())));
    }
}

} // namespace
} // namespace pelarion::render
