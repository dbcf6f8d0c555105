// The PDF as a customer reads it, in both languages, with values long enough to break a naive
// layout: pages rendered with pdftoppm stay white outside the margins, and in pdftotext's word
// boxes no word runs past the printable area or into another word (a cell that spilled over its
// neighbour, a label over its value), every SHA-256 is there whole, and a table split across
// pages repeats its header.
#include "report/report_pdf.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_folder.h"

#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using hxtest::Shell;

struct Word {
    double x0, y0, x1, y1;
    QString text;
};
struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

// pdftotext -bbox: every word of every page with its box in points.
std::vector<Page> WordBoxes(const std::string& pdf)
{
    const QString html = QString::fromStdString(Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null"));
    std::vector<Page> pages;
    static const QRegularExpression page(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression word(R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re");
    for (const QString& chunk : html.split("</page>")) {
        const auto p = page.match(chunk);
        if (!p.hasMatch()) continue;
        Page pg{p.captured(1).toDouble(), p.captured(2).toDouble(), {}};
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto w = it.next();
            pg.words.push_back({w.captured(1).toDouble(), w.captured(2).toDouble(), w.captured(3).toDouble(),
                                w.captured(4).toDouble(), w.captured(5)});
        }
        pages.push_back(pg);
    }
    return pages;
}

CommissioningReport LongReport(bool chinese)
{
    CommissioningReport r;
    r.chinese = chinese;
    r.created = "2027-01-04 22:30:05 +01:00";
    r.toolVersion = "0.1.0";
    r.live = true;
    r.port = "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_0123456789abcdef-if00-port0";
    r.firmwareVersion = {"v1.2.0", ReportValueSource::Module};
    r.serialNumber = {"HX8K-000123", ReportValueSource::Module};
    r.customer = {"Warehouse 7, loading bay north, door 3 (the one beside the fire exit, second sensor from the left)",
                  "ACME Logistics International GmbH & Co. KG", "J. Doe", "COM-2027-0001"};
    r.recordingStarted = "2027-01-04 22:28:00 +01:00";
    r.recordingEnded = "2027-01-04 22:29:00 +01:00";
    r.powerMeasured = true;
    r.params.PowerInterferenceState = 2;
    r.params.PowerInterferenceFrequency = 50;
    r.paramsSource = "module";
    r.referencePath = "/very/long/path/" + std::string(180, 'x') + "/reference_parameters_of_the_customer.xml";
    r.reference = r.params;
    r.reference.TriggerGateThreshold[3] = 44.5;
    r.differences = DiffParams(r.reference, r.params);
    r.recordedSeconds = 60;
    r.stats.records = 123456789;
    r.stats.framesPerSecond = 7;
    for (int b = 0; b < kStatsRangeBins; ++b) r.stats.presence.rangeHistogram[b] = 1234567890ull + b;
    for (int i = 0; i < 5; ++i) r.stats.presence.reports[i] = 99999999, r.stats.presence.seconds[i] = 14285714.1;
    for (int g = 0; g < 16; ++g) {
        // Negative margins of three digits and large values: the widest numbers the table holds.
        r.stats.moving.gates[g].max = 96.32 - g;
        r.stats.moving.gates[g].mean = 45.67;
        r.stats.motionless.gates[g].max = g % 2 ? 96.32 : 12.5;
        r.stats.motionless.gates[g].mean = 11.11;
        r.params.TriggerGateThreshold[g] = g == 4 ? 0 : 96.32;
    }
    // Enough files that the tables after them start part-way down a page and split.
    for (int i = 0; i < 7; ++i)
        r.captures.push_back({"RadarData_20270104_222800_00" + std::to_string(i) + ".dat", "",
                              i ? "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
                                : "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                              18446744073709551ull});
    r.haveWalk = true;
    r.walkSeconds = 30;
    r.walkStats = r.stats;
    for (int i = 0; i < 200; ++i) r.walkRangeMetres.push_back(static_cast<float>(i % 50) * 0.2f);
    CompleteCommissioningReport(&r);
    return r;
}

}  // namespace

TEST(ReportPdfLayout, NothingIsCutOrOverlapsInEitherLanguage)
{
    TempFolder dir;
    int pagesWithRows = 0;
    for (const bool chinese : {false, true}) {
        const CommissioningReport r = LongReport(chinese);
        std::string bytes, error;
        ASSERT_TRUE(RenderCommissioningReportPdf(r, &bytes, &error)) << error;
        const std::string pdf = dir / (chinese ? "zh.pdf" : "en.pdf");
        WriteText(pdf, bytes);
        const std::vector<Page> pages = WordBoxes(pdf);
        ASSERT_GE(pages.size(), 3u) << chinese;

        // 15 mm margins; a word's box may reach a point past the text it holds.
        const double margin = 15 / 25.4 * 72, slack = 1.5;
        QString all;
        int withHeader = 0, withRows = 0;
        for (size_t n = 0; n < pages.size(); ++n) {
            const Page& pg = pages[n];
            bool header = false, rows = false;
            for (const Word& w : pg.words) {
                EXPECT_GE(w.x0, margin - slack) << w.text.toStdString() << " page " << n + 1;
                EXPECT_LE(w.x1, pg.width - margin + slack) << w.text.toStdString() << " page " << n + 1;
                EXPECT_GE(w.y0, margin - slack) << w.text.toStdString() << " page " << n + 1;
                EXPECT_LE(w.y1, pg.height - margin + slack) << w.text.toStdString() << " page " << n + 1;
                all += w.text;
                header |= w.text == (chinese ? "属性" : "Attribute");
                rows |= w.text.contains(QRegularExpression("^(Trigger|Hold|MotionlessHold)Gate\\d+Threshold$"));
            }
            withRows += rows;
            withHeader += rows && header;
            // No two words share ink: a spilled cell or a label over a value would.
            for (size_t i = 0; i < pg.words.size(); ++i)
                for (size_t j = i + 1; j < pg.words.size(); ++j) {
                    const Word &a = pg.words[i], &b = pg.words[j];
                    const double ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                    const double oy = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                    EXPECT_FALSE(ox > 0.5 && oy > 0.5) << a.text.toStdString() << " / " << b.text.toStdString()
                                                       << " page " << n + 1 << (chinese ? " zh" : " en");
                }
        }
        EXPECT_EQ(withHeader, withRows) << "the parameter table's header on every page it runs over";
        pagesWithRows += withRows;
        for (const ReportCaptureFile& c : r.captures) EXPECT_TRUE(all.contains(QString::fromStdString(c.sha256))) << c.sha256;
        EXPECT_TRUE(all.contains("1234567906")) << "the last range bin";
        EXPECT_TRUE(all.contains("-92.32")) << "the widest margin, whole";
        const QString english = chinese ? "Unknown|bytes|Page|Mean|Verdict" : "";
        if (chinese) {
            EXPECT_FALSE(all.contains(QRegularExpression(english))) << "all in Chinese";
        }

        // The pages as pictures: white outside the printable area.
        const std::string prefix = (dir / (chinese ? "zh" : "en")).string();
        Shell("pdftoppm -r 40 -png '" + pdf + "' '" + prefix + "'");
        int pictures = 0;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            if (e.path().extension() != ".png" || e.path().filename().string().rfind(chinese ? "zh" : "en", 0) != 0) continue;
            ++pictures;
            const QImage img(QString::fromStdString(e.path().string()));
            ASSERT_FALSE(img.isNull());
            const int m = static_cast<int>(std::floor(img.width() * 15 / 210.0)) - 2;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    if (x >= m && x < img.width() - m && y >= m && y < img.height() - m) continue;
                    ASSERT_EQ(img.pixel(x, y) | 0xff000000u, 0xffffffffu) << e.path() << " at " << x << "," << y;
                }
        }
        EXPECT_EQ(pictures, static_cast<int>(pages.size()));
    }
    EXPECT_GT(pagesWithRows, 2) << "in one language at least the parameter table is split";
}

// The coverage sentence names what the walk reached and what it did not: gates of 0.7 m, a
// detection range of 10.5 m (gates 0-14), gate 15 outside it.
TEST(ReportPdfLayout, TheCoverageSentenceNamesTheStretchesReachedAndTheGaps)
{
    const struct {
        const char* label;
        const char* reached;  // per gate 0-15, '1' detected
        bool chinese;
        const char* sentence;
    } cases[] = {
        {"all", "1111111111111110", false,
         "The walk-through covers the whole detection range, from 0.0 m to 10.5 m, without a gap (detection range: 10.5 m)."},
        // Gate 15 lies outside the detection range: reaching it changes nothing.
        {"all, and beyond", "1111111111111111", false,
         "The walk-through covers the whole detection range, from 0.0 m to 10.5 m, without a gap (detection range: 10.5 m)."},
        {"not the first two, nor the last", "0011111111111100", false,
         "The walk-through covers 1.4 m to 9.8 m; it did not reach 0.0 m to 1.4 m, 9.8 m to 10.5 m (detection range: 10.5 m)."},
        {"a gap in the middle", "1111100111111110", false,
         "The walk-through covers 0.0 m to 3.5 m, 4.9 m to 10.5 m; it did not reach 3.5 m to 4.9 m (detection range: 10.5 m)."},
        {"none", "0000000000000001", false,
         "The walk-through reached no gate of the detection range (detection range: 10.5 m)."},
        {"zh, gaps", "0011111111111100", true,
         "走动测试覆盖 1.4 m 至 9.8 m;未到达 0.0 m 至 1.4 m、9.8 m 至 10.5 m(检测范围:10.5 m)。"},
    };
    for (const auto& c : cases) {
        CommissioningReport r;
        r.params.DetectRangeMax = 10.5f;
        for (int g = 0; g < 16; ++g) {
            r.margins[g].fromMetres = 0.7 * g;
            r.margins[g].toMetres = 0.7 * (g + 1);
            r.margins[g].inDetectionRange = g < 15;
            r.margins[g].walkDetected = c.reached[g] == '1';
        }
        EXPECT_EQ(ReportCoverageSentence(r, c.chinese), c.sentence) << c.label;
    }
}
