#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/output/pos_document_sections.h"

#include <QWidget>
#include <memory>

class PosDocumentPainter;
struct PosDocumentLook;

// A POS document on screen as a white roll of paper, the way the receipt will look: the
// sections of the PDF with the paper's own type, insets and " €" after the amounts. Reads
// the invoice only; has no input. A document that no paper may show (an amount that does not
// read as one) shows, in the paper's place, why.
class PosDocumentPaper : public QWidget
{
    Q_OBJECT
public:
    PosDocumentPaper(PosInvoice invoice, bool narrow, PosDocumentLanguage language, QWidget *parent = nullptr);
    ~PosDocumentPaper() override;

    // The preview redraws with another width or second language.
    void setDocument(bool narrow, PosDocumentLanguage language);
    bool narrow() const { return _narrow; }
    PosDocumentLanguage language() const { return _language; }
    const QList<PosDocumentBlock> &blocks() const { return _blocks; }
    // Why the document is not shown, in the user's language; empty when it is.
    const QString &refusal() const { return _refusal; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QRectF refusalBox(int width) const;

    PosInvoice _invoice;
    bool _narrow;
    PosDocumentLanguage _language;
    QList<PosDocumentBlock> _blocks;
    QString _refusal;
    std::unique_ptr<PosDocumentLook> _look;
    std::unique_ptr<PosDocumentPainter> _painter;
};
