/*
 * Serves the login, home page and password actions of the fake back-office from fixed data. The
 * only state that changes is the current password, one value for the whole process: Access checks
 * it, Password.Change replaces it and reset restores it. Because it outlives each server and test,
 * a test that changes it must call reset or later logins will fail with the default password.
 */
#include "fake_workspace_data.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Returns a reference so that callers can assign through it. The static is set from the default on
// first use only.
QString &storedPassword()
{
    static QString password = FakeWorkspaceData::password();
    return password;
}

QString newSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

using Row = QList<QPair<QString, QString>>;

// An empty label or description leaves its field out altogether, while Valor and Unidade are
// present even when empty, as in the KanbanAbertos row.
Row indicator(const QString &code, const QString &group, const QString &value, const QString &unit,
              const QString &label = {}, const QString &description = {})
{
    Row row{{u"Tipo"_s, u"Indicador"_s}, {u"Codigo"_s, code}, {u"Grupo"_s, group}, {u"Valor"_s, value},
            {u"Unidade"_s, unit}};
    if (!label.isEmpty())
        row.append({u"Etiqueta"_s, label});
    if (!description.isEmpty())
        row.append({u"Descricao"_s, description});
    return row;
}

Row point(const QString &series, const QString &group, const QString &month, const QString &value)
{
    return {{u"Tipo"_s, u"Grafico"_s}, {u"Codigo"_s, series}, {u"Grupo"_s, group}, {u"Valor"_s, value},
            {u"Unidade"_s, QString()}, {u"Etiqueta"_s, month}};
}

} // namespace

QList<QList<QPair<QString, QString>>> FakeWorkspaceData::homeRows()
{
    QList<Row> rows = {
        indicator(u"VendasTotal"_s, u"sales"_s, u"48213.5"_s, u"€"_s),
        indicator(u"ValorAberto"_s, u"debt"_s, u"12980.75"_s, u"€"_s),
        indicator(u"DocumentosHoje"_s, u"other"_s, u"23"_s, QString()),
        indicator(u"OrcamentosAbertos"_s, u"work"_s, u"7"_s, QString(), u"Últimos 30 dias"_s),
        indicator(u"ProdutosRotura"_s, u"warn"_s, u"4"_s, QString()),
        indicator(u"ClientesAtivos"_s, u"sales"_s, u"312"_s, QString()),
        indicator(u"KanbanAbertos"_s, u"work"_s, QString(), QString()),
    };
    // The three lists are paired by index and the loops run to the number of months, so they must
    // stay the same length. The last sales and debt values repeat the VendasTotal and ValorAberto
    // indicators, so the charts end on the figures shown.
    const QStringList months = {u"2026 Jul"_s, u"2026 Ago"_s, u"2026 Set"_s,
                                u"2026 Out"_s, u"2026 Nov"_s, u"2026 Dez"_s};
    const QStringList sales = {u"31200"_s, u"28750.4"_s, u"35010"_s, u"39880"_s, u"41230.9"_s, u"48213.5"_s};
    const QStringList debts = {u"9100"_s, u"10420"_s, u"8800"_s, u"11950"_s, u"12100"_s, u"12980.75"_s};
    for (int i = 0; i < months.size(); ++i)
        rows.append(point(u"VendasMensaisData"_s, u"sales"_s, months[i], sales[i]));
    for (int i = 0; i < months.size(); ++i)
        rows.append(point(u"DividasMensaisData"_s, u"debtChart"_s, months[i], debts[i]));
    return rows;
}

// Converts homeRows instead of keeping a second list, so expected records cannot drift from what
// the server sends.
VelmoraRows FakeWorkspaceData::homeRecords()
{
    VelmoraRows rows;
    for (const auto &fields : homeRows()) {
        VelmoraRow r;
        for (const auto &[name, value] : fields)
            r.insert(name, value);
        rows.append(r);
    }
    return rows;
}

QString FakeWorkspaceData::currentPassword()
{
    return storedPassword();
}

void FakeWorkspaceData::reset()
{
    storedPassword() = password();
}

void FakeWorkspaceData::install(FakeBackoffice &server)
{
    // A wrong user or password gets an empty result, not an error row. A match gets one row per
    // company, each with its own new session id.
    server.setHandler(u"Access"_s, [](const FakeSoapRequest &request) {
        if (request.job.value(u"Username"_s) != user() || request.job.value(u"Password"_s) != storedPassword())
            return FakeSoapReply::rows({});
        return FakeSoapReply::rows({
            {{u"Sessao"_s, newSessionId()}, {u"Empresa"_s, firstCompany()}, {u"Descricao"_s, u"Velmora Lda"_s},
             {u"Utilizador"_s, user()}, {u"Codigo_Lingua"_s, u"PT"_s}},
            {{u"Sessao"_s, newSessionId()}, {u"Empresa"_s, secondCompany()},
             {u"Descricao"_s, u"Velmora Distribuição SA"_s}, {u"Utilizador"_s, user()}, {u"Codigo_Lingua"_s, u"ES"_s}},
        }, u"Session"_s);
    });
    server.setHandler(u"Home.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows(homeRows()); });
    server.setHandler(u"Password.Change"_s, [](const FakeSoapRequest &request) {
        QString actual, nova;
        for (const auto &[name, value] : request.fields) {
            if (name == u"Actual"_s)
                actual = value;
            else if (name == u"Nova"_s)
                nova = value;
        }
        // A request without Actual is compared as an empty string. On a mismatch the reply is sent
        // before anything is stored.
        if (actual != storedPassword())
            return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                         {u"Codigo_Erro"_s, u"Erro_Alterar_Password_Nao_Igual"_s},
                                         {u"Erro_Texto"_s, u"Password actual não confere"_s}}});
        // Takes effect at once, since Access reads the stored value on each request. Sessions
        // already given out are not touched.
        storedPassword() = nova;
        return FakeSoapReply::rows({{{u"Confirmado"_s, u"1"_s}}});
    });
}
