/*
 * Lists the bands of a layout in one fixed order and checks a layout for faults. The checks walk
 * that same list, as does the generator when it resolves fields, so a band left out of it would be
 * missed by both. Checking stops at the first fault by throwing.
 */
#include "layout.h"

#include "common/errors.h"

#include <set>

namespace r206::report {

// The pointers lead into the layout itself, so adding or removing groups makes them invalid.
std::vector<Band*> Layout::bands()
{
    std::vector<Band*> out;
    if (title)
        out.push_back(&*title);
    if (pageHeader)
        out.push_back(&*pageHeader);
    for (auto& g : groups)
        out.push_back(&g.header);
    if (detail)
        out.push_back(&*detail);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        out.push_back(&it->footer);
    if (summary)
        out.push_back(&*summary);
    if (pageFooter)
        out.push_back(&*pageFooter);
    return out;
}

std::vector<const Band*> Layout::bands() const
{
    std::vector<const Band*> out;
    // The cast saves writing the order twice; the method called changes nothing in the layout.
    for (Band* b : const_cast<Layout*>(this)->bands())
        out.push_back(b);
    return out;
}

void validate(const Layout& layout)
{
    const std::string where = "Layout \"" + layout.name + "\": ";
    if (layout.paper.width <= 0 || layout.paper.height <= 0)
        throw Error(where + "paper size must be positive");
    if (layout.printableWidth() <= 0)
        throw Error(where + "the margins leave no room on the page");
    // A sheet 297000 high with margins of 6350 gives 284300, and the header and footer together
    // must stay below that.
    const Um bodyHeight = layout.paper.pageHeight() - layout.margins.top - layout.margins.bottom;
    Um fixed = 0;
    if (layout.pageHeader)
        fixed += layout.pageHeader->height;
    if (layout.pageFooter)
        fixed += layout.pageFooter->height;
    if (fixed >= bodyHeight)
        throw Error(where + "page header and footer leave no room on the page");
    if (layout.columns.count != 1)
        throw Error(where + "only one column is supported");

    std::set<std::string> names;
    std::set<std::string> groupNames;
    // Groups, bands and elements share one set of names; empty names are skipped and may repeat.
    auto addName = [&](const std::string& n) {
        if (n.empty())
            return;
        if (!names.insert(n).second)
            throw Error(where + "the name \"" + n + "\" is used twice");
    };
    for (const auto& g : layout.groups) {
        if (g.breakName.empty())
            throw Error(where + "group \"" + g.name + "\" has no break field");
        addName(g.name);
        // Collected before the bands are walked, so that the reset groups below can be checked
        // against the full set.
        groupNames.insert(g.name);
    }
    for (const Band* b : layout.bands()) {
        addName(b->name);
        if (b->height < 0)
            throw Error(where + "band \"" + b->name + "\" has a negative height");
        for (const auto& e : b->elements) {
            addName(e.name);
            if (e.width < 0 || e.height < 0)
                throw Error(where + "element \"" + e.name + "\" has a negative size");
            if ((e.kind == ElementKind::DBText || e.kind == ElementKind::DBCalc) && e.field.empty())
                throw Error(where + "element \"" + e.name + "\" has no field");
            if (e.kind == ElementKind::DBCalc && !e.resetGroup.empty() && !groupNames.count(e.resetGroup))
                throw Error(where + "element \"" + e.name + "\" resets on the unknown group \"" + e.resetGroup + "\"");
        }
    }
}

} // namespace r206::report
