#pragma once
// The named object templates that data records refer to (a group of pickups,
// a wall segment...). The game registers them; loaders resolve names through it.
// Runtime service: runtime.provide(std::make_shared<TemplateCatalogue>()).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine::data {

class TemplateCatalogue {
 public:
  // Registers a template under a name; a second one under the same name
  // replaces the first, with a warning. A null template is refused (logged).
  void add(std::string name, ObjectPtr tmpl);
  // The template, or nullptr when none has this name.
  ObjectPtr find(std::string_view name) const;
  bool contains(std::string_view name) const { return templates_.find(name) != templates_.end(); }
  // Every registered name, in sorted order.
  std::vector<std::string> names() const;
  std::size_t size() const { return templates_.size(); }

 private:
  std::map<std::string, ObjectPtr, std::less<>> templates_;
};

}  // namespace engine::data
