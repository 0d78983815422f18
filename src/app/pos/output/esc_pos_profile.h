#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// A printer profile: the code tables a printer model knows, by name, with the number that
// selects each one (ESC t n). Only our own "default" profile exists: Epson's WPC1252 as 16.
class EscPosProfile
{
public:
    // Throws PosException when no profile has that name. Profiles are built once per run.
    static const EscPosProfile &load(const QString &name);

    const QString &name() const { return _name; }
    // Throws PosException when the profile does not define the table.
    int codeTableNumber(const QString &codeTable) const;

    // The bytes of text for a CP1252 printer: a few typographic marks replaced first,
    // every CP1252 character by its own byte, others folded to a CP1252 letter ("ő" -> "o",
    // "—" -> "-") or else "?". Control characters become spaces so that outside text can
    // never carry a printer command.
    static QByteArray encodeCp1252(const QString &text);
    static void appendCp1252(QStringView text, QByteArray &bytes);
    // The byte of a character that stands for itself in CP1252 and is printed as it is (ASCII
    // and Latin-1 letters and signs, most of any ticket), else 0: the others need the rules
    // of appendCp1252.
    static char plainCp1252(char16_t unit)
    {
        const bool ascii = unit >= 0x20 && unit < 0x7F;
        const bool latin1 = unit > 0xA0 && unit <= 0xFF && unit != 0xB4 && unit != 0xBB;
        return ascii || latin1 ? char(unit) : 0;
    }
    // The text of CP1252 bytes (bytes the code page leaves undefined read as "?").
    static QString decodeCp1252(const QByteArray &bytes);

private:
    EscPosProfile(QString name, QHash<QString, int> tables) : _name(std::move(name)), _tables(std::move(tables)) {}
    QString _name;
    QHash<QString, int> _tables;
};
