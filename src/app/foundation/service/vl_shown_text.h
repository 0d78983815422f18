#pragma once

#include <QString>

// A text already in the user's language, such as a point-of-sale text looked up for the
// cashier. An error that carries one is shown as it is: the error-text rules are made for
// Portuguese source texts, and would take a translated text for something else (an English
// text that holds "Documento" reads as an unreadable server reply there).
struct VlShownText
{
    explicit VlShownText(QString shown) : text(std::move(shown)) {}
    QString text;
};

// Said by an error whose text may be in either form: a Portuguese source text, which goes
// through the error-text rules and is translated once where it is shown, or a VlShownText.
class VlTextForm
{
public:
    virtual ~VlTextForm() = default;
    virtual bool textIsShown() const = 0;
};
