#pragma once

#include "pos/screens/classic_workspace_host.h"
#include "pos/screens/copy_document_request.h"

#include <QCoroTask>
#include <functional>
#include <optional>

// The workspace side of the sale close, shared by the close tests.
namespace CloseTest {

using namespace Qt::StringLiterals;

// The workspace side of the close: answers the payment page from a queue, records what the
// flow shows and the document it opens.
class CloseHost : public ClassicWorkspaceHost
{
public:
    QStringList snacks;
    QList<QPair<QString, QString>> notices;
    QList<ClassicPaymentInputs> asked;
    QList<std::optional<ClassicPaymentRequest>> answers;
    std::function<void(const ClassicPaymentInputs &)> onPayment;
    QList<PosInvoice> previews;
    std::function<void()> onPreview;
    // The pending question's answer: the first question takes pendingChoice, the next ones the
    // later answers while there are any. None: the question is left (wait).
    std::optional<QString> pendingChoice;
    QList<std::optional<QString>> laterChoices;
    int choicesOffered = 0;
    QStringList choiceTitles;
    QList<QList<QPair<QString, QString>>> offered; // the options of each question
    QList<ClassicPendingClose> pendingAsked;       // every pending question as asked
    QList<std::optional<QString>> answersGiven;    // the answer given to each
    bool confirmRelease = false;
    QStringList questions; // what each confirmation asked
    int historyOpened = 0;
    std::optional<QList<PosPartialCloseLine>> partialAnswer;
    std::optional<CopyDocumentRequest> copyAnswer;

    void showSnackBar(const QString &text) override { snacks.append(text); }
    QCoro::Task<> notice(QString title, QString text) override
    {
        notices.append({title, text});
        co_return;
    }
    QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs) override
    {
        asked.append(inputs);
        if (onPayment)
            onPayment(inputs);
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
    QCoro::Task<> openInvoicePreview(PosInvoice invoice, GlobalData) override
    {
        previews.append(invoice);
        if (onPreview)
            onPreview();
        co_return;
    }
    QCoro::Task<std::optional<QString>> pendingClose(ClassicPendingClose question) override
    {
        ++choicesOffered;
        choiceTitles.append(question.title);
        offered.append(question.options);
        pendingAsked.append(question);
        // A copy: co_return moves from an lvalue it is handed.
        std::optional<QString> answer =
            choicesOffered > 1 && !laterChoices.isEmpty() ? laterChoices.takeFirst() : pendingChoice;
        answersGiven.append(answer);
        co_return answer;
    }
    QCoro::Task<bool> confirm(QString question, QString, QString) override
    {
        questions.append(question);
        co_return confirmRelease;
    }
    QCoro::Task<> openHistory(GlobalData) override
    {
        ++historyOpened;
        co_return;
    }
    QCoro::Task<std::optional<QList<PosPartialCloseLine>>> selectPartial(QString, QList<LinhaPos>) override
    {
        // A copy: co_return moves from an lvalue it is handed.
        std::optional<QList<PosPartialCloseLine>> answer = partialAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(DocumentTypeRowsLoader) override
    {
        // A copy: co_return moves from an lvalue it is handed.
        std::optional<CopyDocumentRequest> answer = copyAnswer;
        co_return answer;
    }
};

inline ClassicPaymentRequest request(const QString &type, const QString &amount, const QString &payment = u"N"_s)
{
    ClassicPaymentRequest r;
    r.documentType = type;
    r.series = u"A"_s;
    r.amount = amount;
    r.paymentType = payment;
    return r;
}

} // namespace CloseTest
