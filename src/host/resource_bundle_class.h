#pragma once

// Marks the program's own resources so generated asset code can find them.
class ResourceBundleClass
{
};
