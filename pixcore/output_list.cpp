/*
 * Keeps a linked list of parameter cells, copied when they are added, and writes them out in that
 * order. Cells are held as void pointers, so the type code stored beside each one decides how it
 * is copied, printed and deleted. Adding and walking share one cursor: an output call rewinds it
 * and steps through with Push, while Add first moves it to the end.
 */
#include "pixcore/output_list.h"

#include "pixcore/list_element.h"

namespace pixcore {

namespace {

bool known_type(int type) {
  return type == kTypeString || type == kTypeDouble || type == kTypeInt || type == kTypeShort;
}

// The type code must name the cell's real class, because the casts cannot check it.
void* copy_cell(const void* cell, int type) {
  switch (type) {
    case kTypeString: return new ListElement<StringValue>(*static_cast<const ListElement<StringValue>*>(cell));
    case kTypeDouble: return new ListElement<double>(*static_cast<const ListElement<double>*>(cell));
    case kTypeInt: return new ListElement<int>(*static_cast<const ListElement<int>*>(cell));
    case kTypeShort: return new ListElement<short>(*static_cast<const ListElement<short>*>(cell));
    default: return nullptr;
  }
}

// A void pointer has to be cast back before delete, or the cell's destructor would not run.
void delete_cell(void* cell, int type) {
  switch (type) {
    case kTypeString: delete static_cast<ListElement<StringValue>*>(cell); break;
    case kTypeDouble: delete static_cast<ListElement<double>*>(cell); break;
    case kTypeInt: delete static_cast<ListElement<int>*>(cell); break;
    case kTypeShort: delete static_cast<ListElement<short>*>(cell); break;
    default: break;
  }
}

void unknown_type(int type) { std::printf("type %d unknown, add element to a list failed\n", type); }

// The tag of a cell's keyword line in a TARN table header.
const char* table_tag(int type) {
  if (type == kTypeString) return "\\char";
  if (type == kTypeDouble) return "\\float";
  // Both int and short cells end up here; TableOutput has already turned away unknown codes.
  return "\\int";
}

// Lets one cell write its echo line with `tag`.
void echo_cell(const OutputNode* node, FILE* file, const char* tag) {
  switch (node->type) {
    case kTypeString: static_cast<const ListElement<StringValue>*>(node->cell)->file_output(file, tag); break;
    case kTypeDouble: static_cast<const ListElement<double>*>(node->cell)->file_output(file, tag); break;
    case kTypeInt: static_cast<const ListElement<int>*>(node->cell)->file_output(file, tag); break;
    case kTypeShort: static_cast<const ListElement<short>*>(node->cell)->file_output(file, tag); break;
    default: break;
  }
}

}  // namespace

// The empty head means the cursor always has a node to stand on, so Add and Push need no case for
// an empty list.
OutputList::OutputList() : head(new OutputNode{nullptr, 0, nullptr}), cursor(head) {}

OutputList::~OutputList() {
  OutputNode* node = head;
  while (node != nullptr) {
    // The link is read before its node is deleted.
    OutputNode* next = node->next;
    if (node->cell != nullptr) delete_cell(node->cell, node->type);
    delete node;
    node = next;
  }
}

void OutputList::Add(void* cell, int type) {
  if (!known_type(type)) {
    unknown_type(type);
    return;
  }
  if (cell == nullptr) return;
  while (cursor->next != nullptr) cursor = cursor->next;
  // Works from whatever position a walk left the cursor in, since the loop above has moved it to
  // the last node.
  cursor->next = new OutputNode{copy_cell(cell, type), type, nullptr};
  cursor = cursor->next;
}

// The cursor goes to the empty head, so the next Push lands on the first cell.
void OutputList::Reset() { cursor = head; }

int OutputList::Push() {
  if (cursor->next == nullptr) return 1;
  cursor = cursor->next;
  return 0;
}

void OutputList::FileOutput(FILE* file) {
  Reset();
  while (Push() == 0) {
    // Add lets no unknown type in, but the node fields are public, so the code is checked again
    // before the cast that relies on it.
    if (!known_type(cursor->type)) {
      unknown_type(cursor->type);
      return;
    }
    echo_cell(cursor, file, "");
  }
}

void OutputList::TableOutput(FILE* file) {
  Reset();
  while (Push() == 0) {
    if (!known_type(cursor->type)) {
      unknown_type(cursor->type);
      return;
    }
    echo_cell(cursor, file, table_tag(cursor->type));
  }
}

}  // namespace pixcore
