/*
 * Keeps one process-wide factory for each kind of record form. A setter replaces the function in
 * its slot and the matching getter hands out a copy, which is empty until a factory is set, so a
 * caller must test it before calling it. The slots share one function-local object, created on
 * first use.
 */
#include "workspace/vl_record_forms.h"

namespace {
struct Slots
{
    VlRecordFormFactories::DocumentForm document;
    VlRecordFormFactories::EntityForm entity;
    VlRecordFormFactories::CatalogForm catalog;
    VlRecordFormFactories::CategoryForm category;
};
Slots &slots()
{
    static Slots s;
    return s;
}
} // namespace

void VlRecordFormFactories::setDocumentForm(DocumentForm factory)
{
    slots().document = std::move(factory);
}
void VlRecordFormFactories::setEntityForm(EntityForm factory)
{
    slots().entity = std::move(factory);
}
void VlRecordFormFactories::setCatalogForm(CatalogForm factory)
{
    slots().catalog = std::move(factory);
}
void VlRecordFormFactories::setCategoryForm(CategoryForm factory)
{
    slots().category = std::move(factory);
}
VlRecordFormFactories::DocumentForm VlRecordFormFactories::documentForm()
{
    return slots().document;
}
VlRecordFormFactories::EntityForm VlRecordFormFactories::entityForm()
{
    return slots().entity;
}
VlRecordFormFactories::CatalogForm VlRecordFormFactories::catalogForm()
{
    return slots().catalog;
}
VlRecordFormFactories::CategoryForm VlRecordFormFactories::categoryForm()
{
    return slots().category;
}
void VlRecordFormFactories::clear()
{
    // Assigning a fresh object also resets a slot added to the struct later.
    slots() = Slots{};
}
