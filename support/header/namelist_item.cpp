#include "support/header/namelist_item.h"

#include <cstring>

namespace {

// Appends characters to a fixed buffer, never past its end; remembers
// whether anything had to be dropped.
class BoundedWriter {
 public:
  BoundedWriter(char* buf, std::size_t size) : buf_(buf), size_(size) { buf_[0] = '\0'; }
  void put(char c) {
    if (len_ + 1 < size_) {
      buf_[len_++] = c;
      buf_[len_] = '\0';
    } else {
      cut_ = true;
    }
  }
  bool cut() const { return cut_; }

 private:
  char* buf_;
  std::size_t size_;
  std::size_t len_ = 0;
  bool cut_ = false;
};

void put_range(BoundedWriter& out, const char* begin, const char* end) {
  for (const char* p = begin; p < end; ++p) out.put(*p);
}

// Copies a quoted value that starts right after its opening quote: a pair
// of quotes stands for one, a lone quote ends it, the end of text too.
void put_quoted(BoundedWriter& out, const char* p) {
  for (; *p != '\0'; ++p) {
    if (*p == '\'') {
      if (p[1] != '\'') return;
      ++p;  // the pair copies as one quote
    }
    out.put(*p);
  }
}

}  // namespace

int tess_parse_namelist_str(const char* item, char* name, std::size_t name_size,
                            char* value, std::size_t value_size) {
  BoundedWriter name_out(name, name_size);
  BoundedWriter value_out(value, value_size);
  // Position 0 is the separator that followed the comma: never read it.
  const char* body = item[0] != '\0' ? item + 1 : item;
  const char* p = body;
  while (*p == ' ') ++p;
  if (*p == '#') {
    put_range(value_out, p + 1, p + std::strlen(p));
    return value_out.cut() ? 1 : 0;
  }
  const char* eq = std::strchr(body, '=');
  if (eq == nullptr) return 0;
  for (const char* q = body; q < eq; ++q) {
    if (*q != ' ' && *q != '\n') name_out.put(*q);
  }
  const char* rest = eq + 1;
  while (*rest == ' ') ++rest;
  if (*rest == '\'') {
    put_quoted(value_out, rest + 1);
  } else {
    put_range(value_out, rest, rest + std::strlen(rest));
  }
  return (name_out.cut() || value_out.cut()) ? 1 : 0;
}

int tess_parse_namelist_str(const std::string& item, std::string& name, std::string& value) {
  // Name and value are never longer than the item itself.
  std::string name_buf(item.size() + 1, '\0');
  std::string value_buf(item.size() + 1, '\0');
  int result = tess_parse_namelist_str(item.c_str(), &name_buf[0], name_buf.size(),
                                       &value_buf[0], value_buf.size());
  name.assign(name_buf.c_str());
  value.assign(value_buf.c_str());
  return result;
}

int tess_sscanf(const char* src, const char* /*format*/, char* dst, std::size_t dst_size) {
  BoundedWriter out(dst, dst_size);
  put_range(out, src, src + std::strlen(src));
  return out.cut() ? 0 : 1;
}
