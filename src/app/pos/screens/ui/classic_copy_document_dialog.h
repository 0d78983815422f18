#pragma once

#include "pos/screens/copy_document_types.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The copy-document dialog: the type (from the loader), series and number of the document
// whose lines go into the open ticket. The checks run when "Copiar" is pressed.
class _CopyDocumentDialog : public QDialog
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<CopyDocumentTypes>()>;

    _CopyDocumentDialog(Loader loader, QWidget *parent = nullptr);

    // (Re)loads the types; the chosen type is kept only when the new types hold it.
    QCoro::Task<> _loadDocumentTypes();
    // "Copiar": runs the checks and closes with the request when all pass.
    void submit();

    const std::optional<CopyDocumentRequest> &answer() const { return _answer; }
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    const CopyDocumentTypes &types() const { return _types; }
    const std::optional<QString> &chosen() const { return _chosen; }

private:
    void render();

    Loader _loader;
    std::optional<QString> _chosen;
    CopyDocumentTypes _types;
    bool _loading = true;
    bool _failed = false;
    std::optional<CopyDocumentRequest> _answer;

    QComboBox *_type;
    QLabel *_typeError;
    QProgressBar *_progress;
    QLabel *_state;
    QPushButton *_retry;
    QLineEdit *_series;
    QLabel *_seriesError;
    QLineEdit *_number;
    QLabel *_numberError;
    QPushButton *_copy;
};

// Opens the dialog; the request, or nothing when it is cancelled or dismissed.
[[nodiscard]] QCoro::Task<std::optional<CopyDocumentRequest>>
showCopyDocumentDialog(QWidget *parent, _CopyDocumentDialog::Loader loader);
