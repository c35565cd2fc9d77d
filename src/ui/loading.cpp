#include "ui/loading.hpp"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include "ui/tokens.hpp"

// The accessible of the skeleton: a status region that is busy and shows no
// children, so a screen reader finds the label and none of the bars. GTK
// wants a box's accessible to remain a container's.
extern "C" {
struct VeltoLoadingAccessible {
  GtkContainerAccessible parent;
};
struct VeltoLoadingAccessibleClass {
  GtkContainerAccessibleClass parent_class;
};
}

G_DEFINE_TYPE(VeltoLoadingAccessible, velto_loading_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

namespace {

AtkStateSet* loadingRefStateSet(AtkObject* accessible) {
  AtkStateSet* states =
      ATK_OBJECT_CLASS(velto_loading_accessible_parent_class)->ref_state_set(accessible);
  atk_state_set_add_state(states, ATK_STATE_BUSY);
  return states;
}

gint loadingNChildren(AtkObject*) {
  return 0;
}

AtkObject* loadingRefChild(AtkObject*, gint) {
  return nullptr;
}

// The bars come and go silently: there is nothing to announce.
gint loadingChildChanged(GtkContainer*, GtkWidget*, gpointer) {
  return 1;
}

void loadingClassInit(void* klass, void*) {
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(klass);
  gtk_widget_class_set_accessible_type(widgetClass, velto_loading_accessible_get_type());
  gtk_widget_class_set_accessible_role(widgetClass, ATK_ROLE_STATUSBAR);
}

// Share of the width the head bar covers.
constexpr double HEAD_SHARE = 0.4;

}  // namespace

static void velto_loading_accessible_class_init(VeltoLoadingAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = loadingRefStateSet;
  atk->get_n_children = loadingNChildren;
  atk->ref_child = loadingRefChild;
  GtkContainerAccessibleClass* container = GTK_CONTAINER_ACCESSIBLE_CLASS(klass);
  container->add_gtk = loadingChildChanged;
  container->remove_gtk = loadingChildChanged;
}

static void velto_loading_accessible_init(VeltoLoadingAccessible*) {}

namespace velto::ui {

Loading::HeadBar::HeadBar() {
  get_style_context()->add_class(css::SKELETON_BAR);
  get_style_context()->add_class(css::SKELETON_HEAD);
}

void Loading::HeadBar::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Allocation share = allocation;
  share.set_width(static_cast<int>(allocation.get_width() * HEAD_SHARE));
  Gtk::Box::on_size_allocate(share);
}

Loading::Loading(int rows, const Glib::ustring& label)
    : Glib::ObjectBase("VeltoLoading"),
      Glib::ExtraClassInit(&loadingClassInit),
      Gtk::Box(Gtk::ORIENTATION_VERTICAL, space::S_3) {
  get_style_context()->add_class(css::LOADING);
  pack_start(head_, Gtk::PACK_SHRINK);
  head_.show();
  setRows(rows);
  setLabel(label);
}

void Loading::setRows(int rows) {
  if (rows < 0) rows = 0;
  while (static_cast<int>(bars_.size()) > rows) {
    remove(*bars_.back());
    bars_.pop_back();
  }
  while (static_cast<int>(bars_.size()) < rows) {
    auto bar = std::make_unique<Gtk::Box>();
    bar->get_style_context()->add_class(css::SKELETON_BAR);
    pack_start(*bar, Gtk::PACK_SHRINK);
    bar->show();
    bars_.push_back(std::move(bar));
  }
}

void Loading::setLabel(const Glib::ustring& label) {
  label_ = label;
  get_accessible()->set_name(label_);
}

}  // namespace velto::ui
