// The doc dump of a pipeline module: DOC_HEADER declares the module and
// DOC_SPEC is the expression of its ModuleSpec (both set by the build).
#include DOC_HEADER

#include "docs/gen/doc_module.h"
#include "support/module/module_params.h"

namespace {

const ModuleSpec& spec() { return DOC_SPEC; }

void print_usage() { module_print_usage(spec().params); }

}  // namespace

int main(int argc, char** argv) {
  return doc_dump_main(argc, argv, print_usage, module_doc_facts(spec()));
}
