/*
 * Lets the user pick a suggested e-mail address or type one, and accepts only an address that
 * passes the check. The text field holds the single current value: choosing a candidate writes
 * into it, and the check marks, the validation and the result are all read from it. Each change of
 * its text redraws the marks. The icons are stored in candidate order, so one index serves the
 * candidate, its row and its icon.
 */
#include "pos_email_address_dialog.h"

#include "foundation/formats/vl_plain_tool_tip.h"

#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor accentOrange(0xF5, 0x7C, 0x00);
const QColor mutedGrey(0x8A, 0x8A, 0x8A);

// Drawn rather than taken from a font, which may lack the symbols.
QPixmap markIcon(bool checked, qreal dpr)
{
    // The size is in logical pixels. At a device pixel ratio of 1.5 the pixmap has 36 by 36 real
    // pixels, while the drawing below keeps its coordinates within 24.
    const int side = 24;
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(accentOrange);
        p.drawEllipse(QRectF(1, 1, 22, 22));
        QPainterPath tick;
        tick.moveTo(6.5, 12.5);
        tick.lineTo(10.5, 16.5);
        tick.lineTo(17.5, 8.5);
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        // An address that is not the current one shows a grey envelope.
        p.setPen(QPen(mutedGrey, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 6, 18, 13), 2, 2);
        QPainterPath flap;
        flap.moveTo(3.5, 7);
        flap.lineTo(12, 13.5);
        flap.lineTo(20.5, 7);
        p.drawPath(flap);
    }
    return pm;
}

} // namespace

PosEmailAddressDialog::PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget *parent)
    : QDialog(parent), _suggestions(std::move(suggestions))
{
    const PosText text = PosText::of();
    setWindowTitle(text.ui(u"sendDocumentEmail"_s));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(text.ui(u"sendDocumentEmail"_s), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    // Without candidates there is no list at all, and the field starts empty.
    if (!_suggestions.candidates.isEmpty()) {
        auto *area = new QScrollArea(this);
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        // Rows are at least 56 pixels high, so four need 224 or more and make the list scroll.
        area->setMaximumHeight(190);
        // Lets the list be dragged with the left button or a finger, not only by its scroll bar.
        QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
        auto *list = new QWidget(area);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < _suggestions.candidates.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet(u"color: #e0e0e0;"_s);
                rows->addWidget(divider);
            }
            const PosEmailCandidate &c = _suggestions.candidates[i];
            auto *entry = new QPushButton(list);
            entry->setFlat(true);
            entry->setCursor(Qt::PointingHandCursor);
            // A QPushButton takes its size hint from its own text and icon, not from a layout
            // placed inside it, so the room for the two labels has to be set by hand.
            entry->setMinimumHeight(56);
            auto *h = new QHBoxLayout(entry);
            auto *icon = new QLabel(entry);
            icon->setFixedSize(28, 28);
            _icons.append(icon);
            h->addWidget(icon);
            auto *v = new QVBoxLayout;
            auto *address = new QLabel(entry);
            // Plain text keeps an address that contains markup characters from being rendered as
            // rich text.
            address->setTextFormat(Qt::PlainText);
            QFont heavy = address->font();
            heavy.setWeight(QFont::Black);
            address->setFont(heavy);
            // Only the label is shortened, to 360 pixels. The tooltip shows the full address, and
            // choosing the row copies the full address too.
            address->setText(VlTextFit::elided(address->fontMetrics(), c.address, Qt::ElideRight, 360));
            address->setToolTip(vlPlainToolTip(c.address));
            auto *source = new QLabel(vlTr(c.source), entry);
            source->setTextFormat(Qt::PlainText);
            source->setStyleSheet(u"color: #757575;"_s);
            v->addWidget(address);
            v->addWidget(source);
            h->addLayout(v, 1);
            rows->addWidget(entry);
            // Captures the index by value, as the loop variable is gone when the click comes. It
            // stays valid because the candidates are not changed after construction.
            connect(entry, &QPushButton::clicked, this, [this, i] { chooseCandidate(i); });
        }
        area->setWidget(list);
        layout->addWidget(area);
        layout->addSpacing(12);
        // The first candidate is the preselection, so sending at once uses it.
        _field = new QLineEdit(_suggestions.candidates.first().address, this);
    } else {
        _field = new QLineEdit(this);
    }
    auto *label = new QLabel(text.ui(u"recipientEmail"_s), this);
    layout->addWidget(label);
    // An example address as the cashier's language writes one.
    _field->setPlaceholderText(vlTr(u"cliente@empresa.pt"_s));
    _field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _field->setMinimumHeight(44);
    label->setBuddy(_field);
    layout->addWidget(_field);
    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setStyleSheet(u"color: #c62828;"_s);
    _error->hide();
    layout->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(text.ui(u"cancel"_s), this);
    cancel->setFlat(true);
    // Push buttons in a dialog are auto-default from the start. With that off, a focused cancel
    // button does not take the Enter key away from send.
    cancel->setAutoDefault(false);
    auto *send = new QPushButton(text.ui(u"send"_s), this);
    send->setDefault(true);
    send->setStyleSheet(u"QPushButton { background: #F57C00; color: white; border-radius: 6px; padding: 8px 18px; }"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, &PosEmailAddressDialog::trySend);
    connect(_field, &QLineEdit::returnPressed, this, &PosEmailAddressDialog::trySend);
    connect(_field, &QLineEdit::textChanged, this, [this] { _refreshMarks(); });
    if (_suggestions.candidates.isEmpty())
        _field->setFocus();
    // The prefilled text was set before textChanged was connected, so the first marks have to be
    // drawn explicitly.
    _refreshMarks();
}

QString PosEmailAddressDialog::email() const
{
    return _field->text().trimmed();
}

QList<bool> PosEmailAddressDialog::checkMarks() const
{
    QList<bool> marks;
    const QString typed = email().toLower();
    for (const PosEmailCandidate &c : _suggestions.candidates)
        marks.append(typed == c.address.toLower());
    return marks;
}

// isVisible is also false while the dialog itself is hidden, so a text is reported only for an
// error that is on screen.
QString PosEmailAddressDialog::errorText() const
{
    return _error->isVisible() ? _error->text() : QString();
}

// An index out of range is ignored. Otherwise only the field changes, and its textChanged signal
// moves the check mark; nothing is sent, and an error already shown stays until the next try.
void PosEmailAddressDialog::chooseCandidate(int index)
{
    if (index >= 0 && index < _suggestions.candidates.size())
        _field->setText(_suggestions.candidates[index].address);
}

void PosEmailAddressDialog::trySend()
{
    const QString typed = email();
    QString problem;
    // Emptiness is tested first so that it gets its own message rather than the one for an invalid
    // address. Spaces alone count as empty, because email() trims.
    if (typed.isEmpty())
        problem = PosText::of().ui(u"enterEmail"_s);
    else if (!PosEmailSuggestionService::isValidEmailAddress(typed))
        problem = PosText::of().ui(u"invalidEmail"_s);
    // Set on each try, so a passing address also clears the error of the try before it.
    _error->setText(problem);
    _error->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        accept();
}

// Runs over the shorter of the two lists, which keeps the index valid in both. The pixel ratio is
// read anew each time, so the icons are drawn for the screen the dialog is on at that moment.
void PosEmailAddressDialog::_refreshMarks()
{
    const QList<bool> marks = checkMarks();
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < _icons.size() && i < marks.size(); ++i)
        _icons[i]->setPixmap(markIcon(marks[i], dpr));
}
