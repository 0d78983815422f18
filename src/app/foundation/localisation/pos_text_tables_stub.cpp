#include "foundation/localisation/pos_text_tables.h"

// Languages whose built-in tables are still to be written fall back through their base.
namespace {
const PosTextLanguage kEmpty{};
}

const PosTextLanguage &PosTextTables::ca() { return kEmpty; }
const PosTextLanguage &PosTextTables::gl() { return kEmpty; }
const PosTextLanguage &PosTextTables::eu() { return kEmpty; }
const PosTextLanguage &PosTextTables::it() { return kEmpty; }
const PosTextLanguage &PosTextTables::ga() { return kEmpty; }
const PosTextLanguage &PosTextTables::nl() { return kEmpty; }
