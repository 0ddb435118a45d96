/*
 * Writes a DocFacts to standard output as one JSON object, assembled with printf. Text goes
 * through json_text for quoting, and the loops pass each printer whether its item is the last,
 * which decides the comma after it. doc_dump_main chooses between this and the caller's usage
 * printer.
 */
#include "docs/gen/doc_facts.h"

#include <cstdio>
#include <cstring>

namespace {

std::string json_text(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void print_param(const DocParam& p, bool last) {
  std::printf("    {\"key\": %s, \"option\": %s, \"keyword\": %s, \"type\": %s,\n",
              json_text(p.key).c_str(), json_text(p.option).c_str(), json_text(p.keyword).c_str(),
              json_text(p.type).c_str());
  std::printf("     \"default\": %s, \"required\": %s, \"usage\": %s}%s\n",
              json_text(p.default_value).c_str(), p.required ? "true" : "false",
              json_text(p.usage).c_str(), last ? "" : ",");
}

void print_table(const DocCodeTable& t, bool last) {
  std::printf("    {\"title\": %s, \"rows\": [", json_text(t.title).c_str());
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    // The comma goes before each row but the first, so a table without rows still closes as a
    // valid empty array.
    std::printf("%s\n      [%s, %s]", i == 0 ? "" : ",", json_text(t.rows[i].code).c_str(),
                json_text(t.rows[i].name).c_str());
  }
  std::printf("]}%s\n", last ? "" : ",");
}

void print_facts(const DocFacts& facts) {
  std::printf("{\n  \"kind\": %s,\n  \"exit_status\": %s,\n  \"parameters\": [\n",
              json_text(facts.kind).c_str(), json_text(facts.exit_status).c_str());
  for (std::size_t i = 0; i < facts.params.size(); ++i) {
    print_param(facts.params[i], i + 1 == facts.params.size());
  }
  std::printf("  ],\n  \"codes\": [\n");
  for (std::size_t i = 0; i < facts.codes.size(); ++i) {
    print_table(facts.codes[i], i + 1 == facts.codes.size());
  }
  std::printf("  ]\n}\n");
}

}  // namespace

std::string doc_hex(unsigned value, int digits) {
  char text[24];
  // The width is a minimum: 0x14 with 4 digits gives 0x0014, while 0x250000 keeps its six.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

int doc_dump_main(int argc, char** argv, void (*print_usage)(), const DocFacts& facts) {
  if (argc == 2 && std::strcmp(argv[1], "usage") == 0) {
    print_usage();
  } else if (argc == 2 && std::strcmp(argv[1], "facts") == 0) {
    print_facts(facts);
  } else {
    std::fprintf(stderr, "usage: %s usage|facts\n", argv[0]);
    return 2;
  }
  // Output is buffered, so a write error may surface only at this flush; it then turns the exit
  // status into 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
