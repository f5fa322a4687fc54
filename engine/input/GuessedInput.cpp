/*
 * Picks a reader for input from its content instead of its name. Both entry points settle the text
 * first, pass it to guessInputForm, then hand the same text to the JSON or the table reader with
 * the delimiter found. A table refuses --apparent-size before any row is parsed.
 */
#include "engine/input/GuessedInput.h"

#include "engine/input/CsvReader.h"
#include "engine/io/InputError.h"
#include "engine/input/JsonReader.h"

namespace petalon {

InputForm guessInputForm(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t i = text.find_first_not_of(" \t\r\n");
  // Empty or blank input counts as JSON, so the JSON reader is the one that deals with it.
  if (i == std::string_view::npos || text[i] == '{' || text[i] == '[') return InputForm::Json;
  // The header: its tabs and commas outside quotes.
  std::size_t tabs = 0, commas = 0;
  bool quoted = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled quote inside a quoted name flips this twice and leaves the state as it was. In "a,
    // b, c"<tab>size the commas are skipped, leaving 1 tab against 0 commas: TSV.
    if (c == '"') quoted = !quoted;
    else if (quoted) continue;
    else if (c == '\n' || c == '\r') break;
    else if (c == '\t') ++tabs;
    else if (c == ',') ++commas;
  }
  // A tie, such as a one-column header with neither, goes to CSV.
  return tabs > commas ? InputForm::Tsv : InputForm::Csv;
}

InputTree readGuessedFile(const std::string& path, const ReadOptions& options, std::uint64_t maxInputBytes) {
  const std::string source = inputSourceName(path);
  // The padding is requested for tables too, as the form is known only once the bytes are read.
  const InputText data = readWholeInput(path, source, "a JSON file or a table", JSON_PADDING, maxInputBytes);
  const InputForm form = guessInputForm(data.view());
  if (form == InputForm::Json) return readJsonInput(data, source, options, JsonContent::Guess, namedAs(path, {"json", "ncdu"}));
  if (options.gave("--apparent-size"))
    throw OptionMismatch("--apparent-size does not apply: " + source + " is a table");
  return readCsvTree(data.view(), form == InputForm::Tsv ? '\t' : ',', source, options,
                     namedAs(path, {"csv", "tsv", "tab", "txt"}));
}

InputTree readGuessedText(std::string_view text, const std::string& name, const ReadOptions& options) {
  const InputForm form = guessInputForm(text);
  if (form == InputForm::Json) return readJsonTree(text, name, options);
  if (options.gave("--apparent-size")) throw OptionMismatch("--apparent-size does not apply: " + name + " is a table");
  return readCsvTree(text, form == InputForm::Tsv ? '\t' : ',', name, options);
}

} // namespace petalon
