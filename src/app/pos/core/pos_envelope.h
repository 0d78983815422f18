#pragma once

#include <QString>

// Escapes a value for XML text and attributes: & < > " and '. A value with a character XML 1.0
// cannot carry throws vlRequireSendable's INVALID_REQUEST, before anything is sent.
QString posXmlText(const QString &value);

// Writes a POS (Mob) envelope. Every value goes through posXmlText; element names are fixed
// by the callers. The indented form has the XML declaration and the schema prefixes.
class PosEnvelopeWriter
{
public:
    PosEnvelopeWriter(const QString &sessionId, const QString &comId, bool indented);
    PosEnvelopeWriter &element(const QString &name, const QString &value);
    PosEnvelopeWriter &open(const QString &name);
    PosEnvelopeWriter &close(const QString &name);
    QString finish();

private:
    void line(const QString &text);
    QString _text;
    int _depth = 0;
    bool _indented;
};
