#pragma once

// Plugs the documents' screens into the workspace: the fiscal view of "EFactura", the debts and
// receipts of "Dívida / Recibo", the print routines with their report previews and the current
// account's sub-totals.
void installDocumentScreens();
