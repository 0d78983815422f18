// The tap on the sales screen as a user feels it: the real ClassicWorkspace (offscreen) against
// the stateful fake back-office, with a 4-line ticket and a full page of article tiles with
// pictures. 100 taps on tiles and 10 family changes, each timed from the press to the end of
// the repaint it causes (the window's pending layout and paint run at once after the press,
// as the event loop would run them next).
// Prints: ratio tap_frame_budget <median ms / 16.7> target 1, and the 95th percentile.
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_cached_article_image.h"
#include "pos/screens/ui/classic_pos_screen.h"
#include "pos/screens/ui/classic_workspace.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int families = 10;
constexpr int perFamily = 23; // a full page of 25 slots: no pager
constexpr double frameMs = 1000.0 / 60.0;

// A product photo as a shop would upload one: 600 x 600, smooth shades, compressed.
QByteArray picture(int seed)
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient shade(0, 0, 600, 600);
    shade.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 240));
    shade.setColorAt(1, QColor::fromHsv((seed * 37 + 90) % 360, 200, 120));
    p.fillRect(image.rect(), shade);
    p.setBrush(QColor::fromHsv((seed * 53) % 360, 180, 220));
    p.drawEllipse(QRect(120, 120, 360, 360));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

QString layoutXml()
{
    QString xml = u"<Familias>"_s;
    for (int f = 0; f < families; ++f) {
        xml += u"<Codigo_Familia Codigo=\"F%1\" Descricao=\"Família %1\">"_s.arg(f);
        for (int a = 0; a < perFamily; ++a)
            xml +=
                u"<Produto Codigo_Produto=\"P%1_%2\" Descricao_Produto=\"Artigo %1.%2\" Imagem=\"img/p%1_%2.jpg\"/>"_s
                    .arg(f)
                    .arg(a);
        xml += u"</Codigo_Familia>"_s;
    }
    return xml + u"</Familias>"_s;
}

// Runs what the press left for the event loop's next turns that draw: posted calls (the
// scene of the scaled page gathers its changes in one), layouts and the paint.
void drawPending()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakePlatform::install();
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    vlRun(VlTranslations::load());

    FakeBackoffice server;
    if (!PosTestFixture::start(server)) {
        std::fprintf(stderr, "fake back-office: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    FakePosBackoffice pos;
    pos.setDocumentType(u"FS"_s);
    pos.setTableCount(12);
    for (int f = 0; f < families; ++f)
        for (int a = 0; a < perFamily; ++a) {
            const QString reference = u"P%1_%2"_s.arg(f).arg(a);
            pos.addProduct({reference, u"Artigo %1.%2"_s.arg(f).arg(a), 150 + a * 10, 23, {}});
            server.setStaticFile(u"/img/p%1_%2.jpg"_s.arg(f).arg(a), picture(f * perFamily + a), "image/jpeg");
        }
    pos.install(server);
    server.setHandler(u"POS.XML"_s,
                      [](const FakeSoapRequest &) { return FakeSoapReply::xml(FakeSoapReply::escape(layoutXml())); });
    server.setHandler(u"POS.Catalog"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}, u"Table"_s); });
    pos.openTicket(u"0"_s, {u"P0_0"_s, u"P0_1"_s, u"P0_2"_s, u"P0_3"_s});

    const GlobalData session(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                             u"Loja"_s, server.baseUrl() + u"/"_s, {}, u"1"_s, {}, server.baseUrl());
    ClassicWorkspace workspace(session, PosTerminal::restaurante);
    workspace.resize(1280, 800);
    workspace.show();
    QTest::qWait(20);
    if (!QTest::qWaitFor([&] { return !workspace.controller()->busy(); }, 20000)) {
        std::fprintf(stderr, "the sales screen did not start\n");
        return 1;
    }
    QWidget *canvas = workspace.screen()->canvas();
    auto tiles = [&] {
        QList<ClassicArticleButton *> out;
        for (auto *tile : canvas->findChildren<ClassicArticleButton *>())
            if (tile->isVisible())
                out << tile;
        return out;
    };
    auto picturesShown = [&] {
        const auto images = canvas->findChildren<ClassicCachedArticleImage *>();
        return !images.isEmpty() && std::all_of(images.begin(), images.end(), [](auto *i) {
            return !i->isVisible() || i->state() != ClassicCachedArticleImage::State::pending;
        });
    };
    if (!QTest::qWaitFor(picturesShown, 20000) ||
        !QTest::qWaitFor([&] { return workspace.controller()->lines().size() >= 4; }, 10000)) {
        std::fprintf(stderr, "the pictures or the ticket did not arrive\n");
        return 1;
    }

    PaintCounter counter;
    canvas->window()->installEventFilter(&counter);
    for (QWidget *w : workspace.findChildren<QWidget *>())
        w->installEventFilter(&counter);
    for (QWidget *w : canvas->findChildren<QWidget *>())
        w->installEventFilter(&counter);

    std::vector<double> tapMs, familyMs;
    int unpainted = 0;
    auto timed = [&](QWidget *target) {
        counter.paints = 0;
        QElapsedTimer timer;
        timer.start();
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
        drawPending();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (counter.paints == 0)
            ++unpainted;
        return ms;
    };

    // Ten rounds: ten taps 120 ms apart on the shown family, then the next family.
    for (int round = 0; round < 10; ++round) {
        const QList<ClassicArticleButton *> shown = tiles();
        for (int i = 0; i < 10 && !shown.isEmpty(); ++i) {
            tapMs.push_back(timed(shown.at((i * 7) % shown.size())));
            QTest::qWait(120);
        }
        auto *family = canvas->findChild<QWidget *>(u"category-slot-"_s + QString::number((round + 1) % families));
        if (!family)
            break;
        familyMs.push_back(timed(family));
        if (!QTest::qWaitFor(picturesShown, 5000))
            std::fprintf(stderr, "family %d: pictures not shown in time\n", round + 1);
        QTest::qWait(120);
    }
    // Let the queued inserts reach the server before the numbers are printed.
    if (!QTest::qWaitFor([&] { return !workspace.controller()->busy(); }, 20000))
        std::fprintf(stderr, "the inserts did not end in time\n");

    std::vector<double> all = tapMs;
    all.insert(all.end(), familyMs.begin(), familyMs.end());
    const double median = percentile(all, 0.5);
    std::printf("%zu taps: median %.2f ms, 95th percentile %.2f ms; %zu family changes: median %.2f ms, 95th "
                "percentile %.2f ms; %d without a repaint\n",
                tapMs.size(), percentile(tapMs, 0.5), percentile(tapMs, 0.95), familyMs.size(),
                percentile(familyMs, 0.5), percentile(familyMs, 0.95), unpainted);
    std::printf("tap_frame p95 %.2f ms\n", percentile(all, 0.95));
    std::printf("ratio tap_frame_budget %.2f target 1\n", median / frameMs);
    return tapMs.size() == 100 && familyMs.size() == 10 ? 0 : 2;
}
