/*
 * Builds the whole help page once, in the constructor: a bar with the back button and title, then
 * a scroll area with the introduction and a collapsed card per topic. The visible wording goes
 * through text(), which translates the Portuguese source and fills its markers with labels that
 * placeholders() translates into the same language. The language is fixed when the screen is made,
 * so showing another one takes a new screen. Leaving the page is only signalled, through
 * backRequested.
 */
#include "app_help_screen.h"

#include "foundation/localisation/vl_translations.h"

#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The keys are the names inside the braces of the help texts, so {p3} in a paragraph takes the
// label beside p3. Keeping labels apart lets an instruction quote a button with that button's own
// translation. The numbering has a gap at p20, and a marker used in a topic needs an entry here.
const QList<std::pair<QString, QString>> placeholderLabels{
    {u"p0"_s, vlTrNoop(u"NOVO"_s)},
    {u"p1"_s, vlTrNoop(u"CRIAR DOCUMENTO"_s)},
    {u"p2"_s, vlTrNoop(u"CRIAR LINHA"_s)},
    {u"p3"_s, vlTrNoop(u"GRAVAR"_s)},
    {u"p4"_s, vlTrNoop(u"FINALIZAR"_s)},
    {u"p5"_s, vlTrNoop(u"DADOS COMPLEMENTARES"_s)},
    {u"p6"_s, vlTrNoop(u"DUPLICATA"_s)},
    {u"p7"_s, vlTrNoop(u"GERAR"_s)},
    {u"p8"_s, vlTrNoop(u"Processar"_s)},
    {u"p9"_s, vlTrNoop(u"Adicionar pagamento"_s)},
    {u"p10"_s, vlTrNoop(u"Processar recebimento"_s)},
    {u"p11"_s, vlTrNoop(u"VALOR A DISTRIBUIR"_s)},
    {u"p12"_s, vlTrNoop(u"Selecionar mais antigos"_s)},
    {u"p13"_s, vlTrNoop(u"Guardar"_s)},
    {u"p14"_s, vlTrNoop(u"Mover cartão"_s)},
    {u"p15"_s, vlTrNoop(u"Dívida / Recibo"_s)},
    {u"p16"_s, vlTrNoop(u"Duplicatas"_s)},
    {u"p17"_s, vlTrNoop(u"Documentos"_s)},
    {u"p18"_s, vlTrNoop(u"Pesquisar"_s)},
    {u"p19"_s, vlTrNoop(u"PAGAR/RECEBER"_s)},
    {u"p21"_s, vlTrNoop(u"Em dívida"_s)},
};

const QString introduction = vlTrNoop(
    u"Escolha uma opção para ver como se utiliza. Algumas ações dependem das suas permissões e da configuração da "
    u"empresa. Se surgir um erro, leia a mensagem e aguarde confirmação antes de repetir a operação."_s);

} // namespace

QList<std::pair<QString, QVariant>> AppHelpScreen::placeholders(const QString &languageCode)
{
    QList<std::pair<QString, QVariant>> values;
    // The label is translated in the requested language rather than the interface's current one,
    // so that it matches the sentence it goes into.
    for (const auto &[name, label] : placeholderLabels)
        values.append({name, vlTr(label, VlTrOptions{languageCode, {}})});
    return values;
}

QString AppHelpScreen::text(const QString &source, const QString &languageCode)
{
    return VlTranslations::translate(source, VlTrOptions{languageCode, placeholders(languageCode)});
}

AppHelpScreen::AppHelpScreen(QString languageCode, QWidget *parent)
    : QWidget(parent), _languageCode(std::move(languageCode))
{
    setObjectName(u"app-help-screen"_s);
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton;
    back->setObjectName(u"help-back"_s);
    // Back points towards the side where reading starts, hence the right arrow in a right-to-left
    // layout. The direction is read once, while the screen is built.
    back->setArrowType(layoutDirection() == Qt::RightToLeft ? Qt::RightArrow : Qt::LeftArrow);
    back->setMinimumSize(44, 44);
    // Whoever shows the screen closes it: inside the workspace it is a route of the workspace's
    // own stack, and closing it as a page would close the workspace with it.
    connect(back, &QToolButton::clicked, this, &AppHelpScreen::backRequested);
    auto *title = new QLabel(text(vlTrNoop(u"Ajuda"_s), _languageCode));
    title->setObjectName(u"help-title"_s);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    bar->addWidget(back);
    bar->addWidget(title, 1);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea;
    // The holder follows the viewport's width, which lets the word-wrapped labels wrap instead of
    // forcing a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    auto *content = new QWidget;
    content->setMaximumWidth(760);
    auto *column = new QVBoxLayout(content);
    auto *intro = new QLabel(text(introduction, _languageCode));
    intro->setObjectName(u"help-introduction"_s);
    intro->setWordWrap(true);
    column->addWidget(intro);
    int index = 0;
    for (const Topic &topic : topics()) {
        auto *card = new QFrame;
        // Card names count from 0 in topic order, while the title and body names repeat in each
        // card and must be looked up within one.
        card->setObjectName(u"help-topic-"_s + QString::number(index++));
        card->setFrameShape(QFrame::StyledPanel);
        auto *cardLayout = new QVBoxLayout(card);
        auto *header = new QToolButton;
        header->setObjectName(u"help-topic-title"_s);
        header->setText(text(topic.title, _languageCode));
        header->setCheckable(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setArrowType(Qt::RightArrow);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setMinimumHeight(44);
        auto *body = new QWidget;
        body->setObjectName(u"help-topic-body"_s);
        auto *bodyLayout = new QVBoxLayout(body);
        for (const QString &paragraph : topic.paragraphs) {
            auto *label = new QLabel(text(paragraph, _languageCode));
            label->setWordWrap(true);
            bodyLayout->addWidget(label);
        }
        body->setVisible(false);
        // The toggled signal comes only with a change, so the closed state is set by hand above.
        // Header and body share the card as parent, and using body as context ends the connection
        // with it.
        connect(header, &QToolButton::toggled, body, [header, body](bool open) {
            body->setVisible(open);
            header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        cardLayout->addWidget(header);
        cardLayout->addWidget(body);
        column->addWidget(card);
    }
    // Takes up the spare height so that collapsed cards stay together at the top.
    column->addStretch(1);
    centre->addStretch(1);
    // The stretch of 100 against 1 on each side gives the content nearly all the width until its
    // 760 limit. Beyond that the two side stretches share the rest equally: a 1000 wide holder
    // leaves about 120 on each side.
    centre->addWidget(content, 100);
    centre->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll, 1);
}
