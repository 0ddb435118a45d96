// The facts of a pipeline module, from its ModuleSpec: the parameter rows
// and the function and message tables.
#pragma once

#include "docs/gen/doc_facts.h"
#include "support/module/module_kit.h"
#include "support/module/module_params.h"

// module_doc_param: one row as the reference tables show it.
DocParam module_doc_param(const ModuleParam& p);
// The same, with the default the row's field holds in `records` (for
// modules whose records carry their defaults).
DocParam module_doc_param(const ModuleParam& p, const ModuleRecords& records);

DocFacts module_doc_facts(const ModuleSpec& spec);
