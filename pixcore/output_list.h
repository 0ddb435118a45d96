// The parameter echo list: copies of parameter cells with their data types,
// written into the run log, TARN table headers and FITS headers.
#pragma once

#include <cstdio>

namespace pixcore {

class FitsOutputImage;

struct OutputNode {
  void* cell;         // a copy of a ListElement, owned by the list (null in the head)
  int type;           // 16 string, 82 double, 31 int, 21 short
  OutputNode* next;
};

class OutputList {
 public:
  OutputNode* head;    // empty first node
  OutputNode* cursor;  // walking position; on the last node between operations

  OutputList();
  OutputList(const OutputList&) = delete;
  OutputList& operator=(const OutputList&) = delete;
  virtual ~OutputList();

  // Appends a copy of `cell` (a ListElement of the type `type` names), taken
  // now: later changes to the cell do not reach the echo. Another type code
  // prints "type %d unknown, add element to a list failed\n" and adds nothing.
  void Add(void* cell, int type);
  void Reset();
  // Moves to the next node: 0; 1 when there is none (the cursor stays).
  int Push();
  // One echo line per cell with a value, empty tag (the log form " X = 0.8").
  void FileOutput(FILE* file);
  // One keyword line per cell with a value: "\char", "\float" or "\int".
  void TableOutput(FILE* file);
  // The FITS header echo; defined with the FITS output image.
  void FitsOutput(FitsOutputImage* image);
};

}  // namespace pixcore
