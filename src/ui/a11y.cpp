/*
 * Layers extra accessibility facts over GTK's own ATK accessibles. extendedType registers, once
 * per GTK accessible type, a subclass whose class init replaces the ATK hooks for states,
 * attributes, children, role and name, plus the container add and remove hooks. Each replacement
 * first asks the GTK class beneath and then applies the Extras stored as qdata on that accessible.
 * The setters create Extras lazily and free them with the accessible; they throw unless the
 * widget's class installed an extended type. VisuallyHidden is a label that installs the extended
 * label accessible, takes no room and draws nothing.
 */
#include "ui/a11y.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <map>
#include <stdexcept>

namespace velto::ui::a11y {

namespace {

// Per-accessible overrides: states forced on or off, attributes appended to GTK's, leaf and hidden
// which both drop every child, and a reading order that replaces GTK's children whenever it is
// non-empty.
struct Extras {
  std::map<AtkStateType, bool> states;
  std::map<std::string, std::string> attributes;
  bool leaf = false;
  bool hidden = false;
  std::vector<Gtk::Widget*> order;
};

// Keys each accessible's Extras; the quark is interned once and reused.
GQuark extrasQuark() {
  static const GQuark quark = g_quark_from_static_string("velto-a11y-extras");
  return quark;
}

// Marks our types, so an override finds the GTK type it extends.
GQuark extendedQuark() {
  // Stored as type qdata by extendedType, so a walk up the type chain stops at the first
  // registered extension even when the object's own type derives from it.
  static const GQuark quark = g_quark_from_static_string("velto-a11y-extended");
  return quark;
}

// Null until a setter first touches this accessible; every override then behaves exactly as the
// GTK class does.
Extras* extrasOf(AtkObject* accessible) {
  return static_cast<Extras*>(g_object_get_qdata(G_OBJECT(accessible), extrasQuark()));
}

// The class of the GTK accessible beneath the nearest extended type.
gpointer gtkClassOf(AtkObject* accessible) {
  // Climbs until it meets a type marked as extended, then peeks the class of that type's parent.
  // For a VeltoGtkLabelAccessible this is GtkLabelAccessible's class. Calling through it chains
  // up; calling the object's own class would land back in these overrides.
  GType type = G_OBJECT_TYPE(accessible);
  while (type && !g_type_get_qdata(type, extendedQuark())) type = g_type_parent(type);
  return g_type_class_peek(g_type_parent(type));
}

AtkObjectClass* parentAtk(AtkObject* accessible) {
  return ATK_OBJECT_CLASS(gtkClassOf(accessible));
}

// Starts from GTK's state set and applies each forced state. Hidden is applied last, so it wins
// even over a state forced on: a hidden toggle with CHECKED forced on keeps CHECKED but loses
// VISIBLE, SHOWING and FOCUSABLE.
AtkStateSet* refStateSet(AtkObject* accessible) {
  AtkStateSet* states = parentAtk(accessible)->ref_state_set(accessible);
  if (const Extras* extras = extrasOf(accessible)) {
    for (auto [state, on] : extras->states) {
      if (on) {
        atk_state_set_add_state(states, state);
      } else {
        atk_state_set_remove_state(states, state);
      }
    }
    if (extras->hidden) {
      for (AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_FOCUSABLE}) {
        atk_state_set_remove_state(states, state);
      }
    }
  }
  return states;
}

// The caller frees the whole list, so each extra is a freshly allocated attribute with duplicated
// strings. An extra whose name GTK already reports is appended as a second entry rather than
// replacing GTK's.
AtkAttributeSet* getAttributes(AtkObject* accessible) {
  AtkAttributeSet* set = nullptr;
  if (parentAtk(accessible)->get_attributes)
    set = parentAtk(accessible)->get_attributes(accessible);
  if (const Extras* extras = extrasOf(accessible)) {
    for (const auto& [name, value] : extras->attributes) {
      auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
      attribute->name = g_strdup(name.c_str());
      attribute->value = g_strdup(value.c_str());
      set = g_slist_append(set, attribute);
    }
  }
  return set;
}

bool childless(AtkObject* accessible) {
  const Extras* extras = extrasOf(accessible);
  return extras && (extras->leaf || extras->hidden);
}

// Must agree with refChild: zero for leaf or hidden, the reading order's length when one is set,
// otherwise GTK's own count.
gint getNChildren(AtkObject* accessible) {
  if (childless(accessible)) return 0;
  const Extras* extras = extrasOf(accessible);
  if (extras && !extras->order.empty()) return static_cast<gint>(extras->order.size());
  // A plain widget's accessible class has no children to count at all.
  auto count = parentAtk(accessible)->get_n_children;
  return count ? count(accessible) : 0;
}

// With a reading order, index i yields the accessible of order[i], with a new reference as
// ref_child requires; an index outside the order gives null.
AtkObject* refChild(AtkObject* accessible, gint index) {
  if (childless(accessible)) return nullptr;
  const Extras* extras = extrasOf(accessible);
  if (extras && !extras->order.empty()) {
    if (index < 0 || index >= static_cast<gint>(extras->order.size())) return nullptr;
    return ATK_OBJECT(g_object_ref(extras->order[index]->get_accessible()->gobj()));
  }
  auto child = parentAtk(accessible)->ref_child;
  return child ? child(accessible, index) : nullptr;
}

// Readers skip the redundant-object role, which hides the accessible whatever role GTK or setRole
// gave it.
AtkRole getRole(AtkObject* accessible) {
  const Extras* extras = extrasOf(accessible);
  if (extras && extras->hidden) return ATK_ROLE_REDUNDANT_OBJECT;
  return parentAtk(accessible)->get_role(accessible);
}

// A hidden accessible reports no name, even one set with setName.
const gchar* getName(AtkObject* accessible) {
  const Extras* extras = extrasOf(accessible);
  if (extras && extras->hidden) return nullptr;
  return parentAtk(accessible)->get_name(accessible);
}

// A container that reads as one control stays silent about its parts.
gint containerChanged(GtkContainer* container, GtkWidget* widget, gpointer data, bool added) {
  // For a leaf or hidden container, GTK's own add or remove handling is skipped entirely.
  // Otherwise the GTK container class's hook runs as it would without the extension. Here data is
  // the container's accessible.
  AtkObject* accessible = ATK_OBJECT(data);
  if (childless(accessible)) return 1;
  auto* parent = GTK_CONTAINER_ACCESSIBLE_CLASS(gtkClassOf(accessible));
  auto handler = added ? parent->add_gtk : parent->remove_gtk;
  return handler ? handler(container, widget, data) : 1;
}

gint containerAdded(GtkContainer* container, GtkWidget* widget, gpointer data) {
  return containerChanged(container, widget, data, true);
}

gint containerRemoved(GtkContainer* container, GtkWidget* widget, gpointer data) {
  return containerChanged(container, widget, data, false);
}

// Runs once per extended type. The class struct starts as a copy of the GTK parent's, and these
// assignments replace the copied hooks. The container hooks are swapped only when the parent is a
// container accessible, because only that class struct has those fields.
void extendedClassInit(gpointer klass, gpointer) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = refStateSet;
  atk->get_attributes = getAttributes;
  atk->get_n_children = getNChildren;
  atk->ref_child = refChild;
  atk->get_role = getRole;
  atk->get_name = getName;
  if (G_TYPE_CHECK_CLASS_TYPE(klass, GTK_TYPE_CONTAINER_ACCESSIBLE)) {
    GtkContainerAccessibleClass* container = GTK_CONTAINER_ACCESSIBLE_CLASS(klass);
    container->add_gtk = containerAdded;
    container->remove_gtk = containerRemoved;
  }
}

AtkObject* accessibleOf(Gtk::Widget& widget) {
  return gtk_widget_get_accessible(widget.gobj());
}

// Without an extended type, stored Extras would never be reported, so this throws instead. On
// first use it creates the Extras and ties their deletion to the accessible through the qdata
// destroy notify.
Extras& extrasFor(Gtk::Widget& widget) {
  AtkObject* accessible = accessibleOf(widget);
  GType type = G_OBJECT_TYPE(accessible);
  while (type && !g_type_get_qdata(type, extendedQuark())) type = g_type_parent(type);
  if (!type) {
    throw std::logic_error(std::string("no kit accessible on ") +
                           G_OBJECT_TYPE_NAME(widget.gobj()));
  }
  auto* extras = extrasOf(accessible);
  if (!extras) {
    extras = new Extras;
    g_object_set_qdata_full(G_OBJECT(accessible), extrasQuark(), extras,
                            [](gpointer p) { delete static_cast<Extras*>(p); });
  }
  return *extras;
}

// Any relation outside these three pairs has no partner, and relate and unrelate then touch only
// the one direction.
AtkRelationType reciprocal(AtkRelationType type) {
  switch (type) {
    case ATK_RELATION_DESCRIBED_BY:
      return ATK_RELATION_DESCRIPTION_FOR;
    case ATK_RELATION_DESCRIPTION_FOR:
      return ATK_RELATION_DESCRIBED_BY;
    case ATK_RELATION_LABELLED_BY:
      return ATK_RELATION_LABEL_FOR;
    case ATK_RELATION_LABEL_FOR:
      return ATK_RELATION_LABELLED_BY;
    case ATK_RELATION_CONTROLLER_FOR:
      return ATK_RELATION_CONTROLLED_BY;
    case ATK_RELATION_CONTROLLED_BY:
      return ATK_RELATION_CONTROLLER_FOR;
    default:
      return ATK_RELATION_NULL;
  }
}

}  // namespace

// Idempotent by name: GtkButtonAccessible yields VeltoGtkButtonAccessible, and a second install
// finds it. Sizes are copied from the parent because the subclass adds no fields; GTypeInfo holds
// them as 16-bit values.
GType extendedType(GType gtkAccessibleType) {
  const std::string name = std::string("Velto") + g_type_name(gtkAccessibleType);
  if (GType existing = g_type_from_name(name.c_str())) return existing;
  GTypeQuery query;
  g_type_query(gtkAccessibleType, &query);
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.class_init = extendedClassInit;
  info.instance_size = static_cast<guint16>(query.instance_size);
  GType type = g_type_register_static(gtkAccessibleType, name.c_str(), &info, GTypeFlags(0));
  g_type_set_qdata(type, extendedQuark(), GINT_TO_POINTER(1));
  return type;
}

void install(void* widgetClass, GType gtkAccessibleType, AtkRole role) {
  auto* klass = static_cast<GtkWidgetClass*>(widgetClass);
  gtk_widget_class_set_accessible_type(klass, extendedType(gtkAccessibleType));
  if (role != ATK_ROLE_INVALID) gtk_widget_class_set_accessible_role(klass, role);
}

// An unchanged value is neither stored nor announced. A state never set before always notifies,
// even when GTK already reports it.
void setState(Gtk::Widget& widget, AtkStateType state, bool on) {
  Extras& extras = extrasFor(widget);
  auto found = extras.states.find(state);
  if (found != extras.states.end() && found->second == on) return;
  extras.states[state] = on;
  atk_object_notify_state_change(accessibleOf(widget), state, on);
}

// No change is announced; readers see the new attributes the next time they query them.
void setAttribute(Gtk::Widget& widget, const std::string& name, const std::string& value) {
  Extras& extras = extrasFor(widget);
  if (value.empty()) {
    extras.attributes.erase(name);
  } else {
    extras.attributes[name] = value;
  }
}

void setLeaf(Gtk::Widget& widget, bool leaf) {
  extrasFor(widget).leaf = leaf;
}

// The widgets are held by pointer, not owned, and refChild dereferences them. Each one must
// outlive the order, or the order must be replaced first.
void setReadingOrder(Gtk::Widget& widget, std::vector<Gtk::Widget*> children) {
  extrasFor(widget).order = std::move(children);
}

// Only SHOWING is announced, although role, name, children and other states change with it.
void setHidden(Gtk::Widget& widget, bool hidden) {
  Extras& extras = extrasFor(widget);
  if (extras.hidden == hidden) return;
  extras.hidden = hidden;
  atk_object_notify_state_change(accessibleOf(widget), ATK_STATE_SHOWING, !hidden);
}

void setName(Gtk::Widget& widget, const Glib::ustring& name) {
  // Screens name their parts at every refresh; ATK tells the bridge of every
  // setting, the same name too, and the bridge reads the name back each time.
  AtkObject* accessible = accessibleOf(widget);
  // Compares raw bytes. A null current name always leads to a set.
  if (accessible->name && name.raw() == accessible->name) return;
  atk_object_set_name(accessible, name.c_str());
}

void setDescription(Gtk::Widget& widget, const Glib::ustring& description) {
  atk_object_set_description(accessibleOf(widget), description.c_str());
}

void setRole(Gtk::Widget& widget, AtkRole role) {
  atk_object_set_role(accessibleOf(widget), role);
}

void relate(Gtk::Widget& from, AtkRelationType type, Gtk::Widget& to) {
  atk_object_add_relationship(accessibleOf(from), type, accessibleOf(to));
  if (AtkRelationType back = reciprocal(type); back != ATK_RELATION_NULL) {
    atk_object_add_relationship(accessibleOf(to), back, accessibleOf(from));
  }
}

void unrelate(Gtk::Widget& from, AtkRelationType type, Gtk::Widget& to) {
  atk_object_remove_relationship(accessibleOf(from), type, accessibleOf(to));
  if (AtkRelationType back = reciprocal(type); back != ATK_RELATION_NULL) {
    atk_object_remove_relationship(accessibleOf(to), back, accessibleOf(from));
  }
}

namespace {
// No role is passed, so GTK's label role stays. The extended type is needed because the setters
// used on a live VisuallyHidden require it.
void hiddenClassInit(void* klass, void*) {
  install(klass, GTK_TYPE_LABEL_ACCESSIBLE);
}
}  // namespace

// The named ObjectBase gives this label its own GType, so the extra class init installs the
// accessible for this class alone. A live one reports the status-bar role and a polite value for
// both the live and container-live attributes.
VisuallyHidden::VisuallyHidden(const Glib::ustring& text, bool live)
    : Glib::ObjectBase("VeltoVisuallyHidden"),
      Glib::ExtraClassInit(&hiddenClassInit),
      Gtk::Label(text) {
  if (live) {
    setRole(*this, ATK_ROLE_STATUSBAR);
    setAttribute(*this, LIVE, POLITE);
    setAttribute(*this, "container-live", POLITE);
  }
}

// Constant size: the zero sizes below depend on neither width nor height.
Gtk::SizeRequestMode VisuallyHidden::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

// It takes no room in layout, while its text stays in the accessible.
void VisuallyHidden::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void VisuallyHidden::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void VisuallyHidden::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}

void VisuallyHidden::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = 0;
}

// Returning true stops the draw signal here, so no text is painted.
bool VisuallyHidden::on_draw(const Cairo::RefPtr<Cairo::Context>&) {
  return true;
}

}  // namespace velto::ui::a11y
