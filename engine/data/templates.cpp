/*
 * Fills and reads a name-to-template map; add() logs a null template or a repeated name and
 * carries on instead of throwing.
 */
#include "engine/data/templates.h"

#include "engine/core/log.h"

namespace engine::data {

void TemplateCatalogue::add(std::string name, ObjectPtr tmpl) {
  if (!tmpl) {
    debug::error("templates: \"" + name + "\" was registered without a template; ignored");
    return;
  }
  auto it = templates_.find(name);
  if (it != templates_.end()) {
    debug::warning("templates: \"" + name + "\" registered again; the new template replaces the old one");
    it->second = std::move(tmpl);
    return;
  }
  templates_.emplace(std::move(name), std::move(tmpl));
}

ObjectPtr TemplateCatalogue::find(std::string_view name) const {
  // The map's std::less<> lets it compare a string_view with its keys directly, so no std::string
  // is built for the lookup.
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : it->second;
}

std::vector<std::string> TemplateCatalogue::names() const {
  std::vector<std::string> out;
  out.reserve(templates_.size());
  for (auto& [name, tmpl] : templates_) out.push_back(name);
  return out;
}

}  // namespace engine::data
