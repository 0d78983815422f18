#pragma once

// Plugs the "Documento", "Conta Corrente" and "Pesquisa Documento" filter panels into the
// workspace's list body.
void installDocumentFinderPanels();
