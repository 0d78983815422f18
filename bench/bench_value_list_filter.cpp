// A value-list dialog of 2,000 items filtered keystroke by keystroke (what the user waits for
// while typing), against folding and matching the same labels in a plain loop, in the same run.
// The dialog folds its labels once and refreshes a lazy list view, so it should stay close to
// the loop that folds every label at every keystroke.
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_search_fold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 2000;
constexpr int kRounds = 7;
const QStringList kTyped{u"c"_s,      u"co"_s,    u"cor"_s,  u"cora"_s, u"coraç"_s, u"coraçã"_s, u"coraçãe"_s,
                         u"coraçã"_s, u"coraç"_s, u"cora"_s, u"cor"_s,  u"co"_s,    u"c"_s,      QString()};

QList<VlValueListItem> makeItems()
{
    const QStringList words{u"Coração"_s, u"Ação"_s,  u"Pão"_s,   u"Leão"_s, u"Açúcar"_s,  u"Café"_s,
                            u"Maçã"_s,    u"Limão"_s, u"Órgão"_s, u"Ímã"_s,  u"Cortiça"_s, u"Coral"_s};
    QRandomGenerator random(42);
    QList<VlValueListItem> items;
    for (int i = 0; i < kItems; ++i)
        items.append({QString::number(i), u"%1 %2 %3"_s.arg(words.at(random.bounded(words.size())))
                                              .arg(words.at(random.bounded(words.size())))
                                              .arg(i)});
    return items;
}

qint64 runDialog(VlValueListDialog &dialog, int &shown)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &text : kTyped) {
        dialog.filterField()->setText(text);
        QCoreApplication::processEvents(); // the view draws what the filter left
        shown += int(dialog.visibleLabels().size());
    }
    return timer.nsecsElapsed();
}

qint64 runPlain(const QList<VlValueListItem> &items, int &shown)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &text : kTyped) {
        const QString folded = vlSearchFold(text);
        QStringList visible;
        for (const VlValueListItem &item : items)
            if (folded.isEmpty() || vlSearchFold(item.label).contains(folded))
                visible.append(item.label);
        shown += int(visible.size());
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QList<VlValueListItem> items = makeItems();
    VlValueListDialog dialog(u"Artigo"_s, items, true);
    dialog.show();
    QCoreApplication::processEvents();
    qint64 bestDialog = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    int shownDialog = 0;
    int shownPlain = 0;
    for (int round = 0; round < kRounds; ++round) {
        bestDialog = std::min(bestDialog, runDialog(dialog, shownDialog));
        bestPlain = std::min(bestPlain, runPlain(items, shownPlain));
    }
    if (shownDialog != shownPlain)
        std::abort(); // both must list the same items
    std::printf("value list dialog: %.2f ms, plain fold and match: %.2f ms for %lld keystrokes over %d items "
                "(best of %d)\n",
                bestDialog / 1e6, bestPlain / 1e6, static_cast<long long>(kTyped.size()), kItems, kRounds);
    std::printf("ratio value_list_filter %.3f target 1.5\n", double(bestDialog) / double(bestPlain));
    return 0;
}
