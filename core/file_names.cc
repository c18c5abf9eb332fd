#include "core/names.h"

namespace mirovant {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

void SplitFileName(std::string_view path, std::string_view default_extension, NamePart& name,
                   ExtensionPart& extension) {
  NamePart whole(path);
  int length = whole.size();
  // Positions i = L .. 2 (1-based): a separator just before i ends the scan,
  // a dot at i splits there.
  for (int i = length; i >= 2; --i) {
    if (IsSeparator(whole[i - 2])) break;
    if (whole[i - 1] == '.') {
      name.Assign(whole.view().substr(0, static_cast<std::size_t>(i - 1)));
      extension.Assign(whole.view().substr(static_cast<std::size_t>(i)));
      return;
    }
  }
  name = whole;
  extension.Assign(default_extension);
}

String255 FormedName(const NamePart& name, const ExtensionPart& extension) {
  String255 formed(name);
  formed.Append('.');
  formed.Append(extension);
  return formed;
}

}  // namespace mirovant
