#include "pos_workspace_factory.h"

#include "foundation/localisation/vl_translations.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
PosWorkspaceFactory::Factory &installed()
{
    static PosWorkspaceFactory::Factory factory;
    return factory;
}
}

void PosWorkspaceFactory::install(Factory factory)
{
    installed() = std::move(factory);
}

QWidget *PosWorkspaceFactory::create(GlobalData data, PosTerminal terminal, ExitCallback onExit,
                                     ConfigureCallback onConfigure)
{
    if (installed())
        return installed()(std::move(data), terminal, std::move(onExit), std::move(onConfigure));
    return placeholder(data, terminal, std::move(onExit));
}

QWidget *PosWorkspaceFactory::placeholder(const GlobalData &data, PosTerminal, ExitCallback onExit)
{
    auto *page = new QWidget;
    page->setObjectName(u"pos-workspace-placeholder"_s);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(vlTr(u"O ponto de venda ainda não está disponível nesta versão."_s) + u"\n"_s
                             + data.companyDescription());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addStretch();
    layout->addWidget(label);
    auto *exit = new QPushButton(vlTr(u"Sair"_s));
    exit->setMinimumHeight(44);
    QObject::connect(exit, &QPushButton::clicked, page, [onExit] {
        if (onExit)
            onExit();
    });
    layout->addWidget(exit, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}
