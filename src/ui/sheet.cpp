#include "ui/sheet.hpp"

#include <algorithm>

#include "ui/a11y.hpp"
#include "ui/fonts.hpp"
#include "ui/state_style.hpp"
#include "ui/strings.hpp"

namespace velto::ui {

namespace {
constexpr int RIGHT_WIDTH = 480;
}

SheetSide resolveSheetSide(SheetSide side, int windowWidth, int windowHeight) {
  if (side != SheetSide::Auto) return side;
  return windowHeight > windowWidth ? SheetSide::Bottom : SheetSide::Right;
}

Sheet::Sheet(std::function<void()> onClose, SheetSide side)
    : card_(Gtk::ORIENTATION_VERTICAL, 0),
      head_(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      actions_(Gtk::ORIENTATION_HORIZONTAL, space::S_2),
      close_({}, ButtonVariant::Quiet),
      body_(Gtk::ORIENTATION_VERTICAL, space::S_4),
      onClose_(std::move(onClose)),
      side_(side),
      layer_(card_, [this] {
        if (onClose_) onClose_();
      }) {
  card_.get_style_context()->add_class(css::SHEET);
  a11y::setRole(card_, ATK_ROLE_DIALOG);
  head_.get_style_context()->add_class(css::SHEET_HEAD);
  title_.get_style_context()->add_class(css::SHEET_TITLE);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  {
    Pango::AttrList attrs = roleAttributes(FontRole::Name, true);
    title_.set_attributes(attrs);
  }
  close_.setIcon(Glyph::X);
  close_.setAccessibleLabel(S.close);
  close_.signalPress().connect([this] {
    if (onClose_) onClose_();
  });
  close_.set_valign(Gtk::ALIGN_CENTER);
  head_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  head_.pack_start(actions_, Gtk::PACK_SHRINK);
  head_.pack_start(close_, Gtk::PACK_SHRINK);
  body_.set_border_width(space::S_6);
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.add(body_);
  card_.pack_start(head_, Gtk::PACK_SHRINK);
  card_.pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
  card_.show_all();
  layer_.setScrimCloses(true);
}

void Sheet::setOpen(bool open, Gtk::Widget& anchor) {
  if (!open) {
    layer_.hide();
    return;
  }
  const Gtk::Widget* top = anchor.get_toplevel();
  const int w = top->get_allocated_width();
  const int h = top->get_allocated_height();
  placed_ = resolveSheetSide(side_, w, h);
  auto style = card_.get_style_context();
  style->remove_class(css::SHEET_RIGHT);
  style->remove_class(css::SHEET_BOTTOM);
  if (placed_ == SheetSide::Bottom) {
    style->add_class(css::SHEET_BOTTOM);
    layer_.setPlacement(LayerPlacement::Bottom);
    card_.set_size_request(-1, -1);
    scroll_.set_propagate_natural_height(true);
    scroll_.set_max_content_height(std::max(0, static_cast<int>(h * 0.85) - 73));
  } else {
    style->add_class(css::SHEET_RIGHT);
    layer_.setPlacement(LayerPlacement::Right);
    card_.set_size_request(std::min(RIGHT_WIDTH, w), -1);
  }
  layer_.show(anchor);
}

void Sheet::setTitle(const Glib::ustring& title) {
  title_.set_text(title);
  a11y::setName(card_, title);
}

void Sheet::addAction(Gtk::Widget& action) {
  action.set_valign(Gtk::ALIGN_CENTER);
  actions_.pack_start(action, Gtk::PACK_SHRINK);
  action.show();
}

void Sheet::setContent(Gtk::Widget& content) {
  body_.pack_start(content, Gtk::PACK_SHRINK);
  content.show();
}

}  // namespace velto::ui
