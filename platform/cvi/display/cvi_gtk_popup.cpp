// Popups with a display: a modal window over the program's windows that
// waits for the person (message, confirm, generic, prompt, print), and GTK's
// file chooser for the file and directory selections with the call's file
// types. A popup left open longer than the popup limit takes its default,
// and the limit's handler names it (display tests fail instead of hanging).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "cvi_file_choice.h"
#include "cvi_file_filters.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"

namespace cvi::gtk {
namespace {

double g_limit = 0;  // seconds; 0: no limit
void (*g_onExpired)(const char *title) = nullptr;

struct Run {
  bool done = false;
  int button = 0;
  bool expired = false;
  GtkWidget *entry = nullptr;
  std::string text;
  GtkWindow *window = nullptr;
};

GtkWindow *owner_window() {
  int active = state().activePanel;
  for (Panel *p = find_panel(active); p; p = find_panel(p->parent))
    if (PanelWindow *w = window_of(p->handle); w && w->shown) return w->window;
  for (auto &kv : windows())
    if (kv.second.shown) return kv.second.window;
  return nullptr;
}

gboolean on_expired(gpointer data) {
  auto *run = static_cast<Run *>(data);
  run->expired = true;
  run->done = true;
  return G_SOURCE_REMOVE;
}

// Waits for the answer, within the popup limit when one is set.
void wait_for(Run &run, const std::string &title) {
  guint timer = g_limit > 0 ? g_timeout_add(static_cast<guint>(g_limit * 1000), on_expired, &run) : 0;
  wait_until(&run.done);
  if (timer && !run.expired) g_source_remove(timer);
  if (run.expired) {
    log_line("popup \"%s\" was left open for %.0f s; its default answer stands", title.c_str(), g_limit);
    if (g_onExpired) g_onExpired(title.c_str());
  }
}

void on_button(GtkWidget *button, gpointer data) {
  auto *run = static_cast<Run *>(data);
  run->button = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "pq-button"));
  if (run->entry) run->text = gtk_editable_get_text(GTK_EDITABLE(run->entry));
  run->done = true;
}

// The buttons and their answers by kind: (label, answer) in order; the
// first is the default (Enter), the cancel one answers Escape and the close box.
struct Buttons {
  std::vector<std::pair<std::string, int>> list;
  int enter = 0, cancel = 0;
};

Buttons buttons_of(const PopupRecord &shown) {
  Buttons b;
  if (shown.kind == "message") b.list = {{"OK", 1}}, b.enter = b.cancel = 1;
  else if (shown.kind == "confirm") b.list = {{"Yes", 1}, {"No", 0}}, b.enter = 1, b.cancel = 0;
  else if (shown.kind == "prompt") b.list = {{"OK", 0}, {"Cancel", -1}}, b.enter = 0, b.cancel = -1;
  else if (shown.kind == "print") b.list = {{"Print", 1}, {"Cancel", 2}}, b.enter = 1, b.cancel = 2;
  else {
    for (size_t i = 0; i < shown.buttons.size(); i++) b.list.push_back({shown.buttons[i], static_cast<int>(i) + 1});
    b.enter = shown.answer;
    b.cancel = static_cast<int>(shown.buttons.size());
  }
  return b;
}

// The window's close box and Escape end the run with its cancel answer,
// which the run holds from the start.
void cancel_by_close_and_escape(GtkWindow *win, Run *run) {
  g_signal_connect(win, "close-request", G_CALLBACK(+[](GtkWindow *, gpointer data) -> gboolean {
    static_cast<Run *>(data)->done = true;
    return TRUE;
  }), run);
  GtkEventController *keys = gtk_event_controller_key_new();
  g_signal_connect(keys, "key-pressed", G_CALLBACK(+[](GtkEventControllerKey *, guint keyval, guint, GdkModifierType, gpointer data) -> gboolean {
    if (keyval != GDK_KEY_Escape) return FALSE;
    static_cast<Run *>(data)->done = true;
    return TRUE;
  }), run);
  gtk_widget_add_controller(GTK_WIDGET(win), keys);
}

// A short message ("OK") makes a narrow window, whose title bar the window
// manager cuts to nothing beside its icon and buttons: the window is made
// as wide as its title in bold, with the room of eight text heights for the
// icon, the three buttons and their spacing.
void leave_room_for_title(GtkWidget *box, const std::string &title) {
  PangoLayout *layout = gtk_widget_create_pango_layout(box, utf8(title).c_str());
  PangoAttrList *bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_layout_set_attributes(layout, bold);
  pango_attr_list_unref(bold);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  const int margins = gtk_widget_get_margin_start(box) + gtk_widget_get_margin_end(box);
  gtk_widget_set_size_request(box, std::max(0, width + 8 * height - margins), -1);
}

bool message_window(const PopupRecord &shown, PopupAnswer *answer) {
  Run run;
  Buttons buttons = buttons_of(shown);
  run.button = buttons.cancel;
  GtkWindow *win = GTK_WINDOW(gtk_window_new());
  run.window = win;
  gtk_window_set_title(win, utf8(shown.title).c_str());
  gtk_window_set_modal(win, TRUE);
  gtk_window_set_resizable(win, FALSE);
  if (GtkWindow *owner = owner_window()) gtk_window_set_transient_for(win, owner);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(box, 16);
  gtk_widget_set_margin_end(box, 16);
  gtk_widget_set_margin_top(box, 16);
  gtk_widget_set_margin_bottom(box, 16);
  GtkWidget *label = gtk_label_new(utf8(shown.message).c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_box_append(GTK_BOX(box), label);
  if (shown.kind == "prompt") {
    run.entry = gtk_entry_new();
    gtk_entry_set_activates_default(GTK_ENTRY(run.entry), TRUE);
    gtk_box_append(GTK_BOX(box), run.entry);
  }
  GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(row, GTK_ALIGN_END);
  for (const auto &[text, value] : buttons.list) {
    GtkWidget *b = gtk_button_new_with_label(utf8(text).c_str());
    g_object_set_data(G_OBJECT(b), "pq-button", GINT_TO_POINTER(value));
    g_signal_connect(b, "clicked", G_CALLBACK(on_button), &run);
    gtk_box_append(GTK_BOX(row), b);
    if (value == buttons.enter) gtk_window_set_default_widget(win, b);
  }
  gtk_box_append(GTK_BOX(box), row);
  leave_room_for_title(box, shown.title);
  gtk_window_set_child(win, box);
  cancel_by_close_and_escape(win, &run);
  gtk_window_present(win);
  if (run.entry) gtk_widget_grab_focus(run.entry);
  wait_for(run, shown.title);
  gtk_window_destroy(win);
  if (run.expired) return false;
  answer->button = run.button;
  answer->text = cp1252(run.text.c_str());
  return true;
}

// The call's filters as GTK file filters, the first chosen; each lists the
// files any of its patterns matches, in either case. A restricted extension
// offers the first filter only.
void add_filters(GtkFileChooser *chooser, const std::string &spec, const std::string &types, bool restricted) {
  bool first = true;
  for (const FileFilter &f : file_filters(spec, types)) {
    if (!first && restricted) break;
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, utf8(f.name).c_str());
    for (const std::string &p : f.patterns) gtk_file_filter_add_pattern(filter, utf8(glob_ignoring_case(p)).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    if (first) gtk_file_chooser_set_filter(chooser, filter);
    first = false;
    g_object_unref(filter);
  }
}

// The chooser a call asks for: "select" and "load" open an existing file,
// "save" and "OK" name one (typed into the name field, also with a folder,
// or the proposed name kept), with the new-folder button where allowed.
struct ChooserKind {
  GtkFileChooserAction action;
  std::string accept;  // the label of the accept button, as the model names it
  bool newFolders;
};

ChooserKind chooser_kind(const PopupRecord &shown) {
  if (shown.kind == "directory") return {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, shown.buttons[0], true};
  const bool names = file_request_takes_new(shown.buttonKind);
  return {names ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, shown.buttons[0], names && shown.newFolders};
}

// The chooser that shows now as GTK holds it, read back once it is set up,
// for tests that look from another thread.
std::mutex g_chooserLock;
bool g_chooserShown = false;
CviGtkFileChooserShown g_chooserSeen;

void note_chooser(GtkFileChooser *chooser) {
  CviGtkFileChooserShown seen;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  seen.action = static_cast<int>(gtk_file_chooser_get_action(chooser));
  seen.createFolders = gtk_file_chooser_get_create_folders(chooser) != FALSE;
  GListModel *filters = gtk_file_chooser_get_filters(chooser);
  for (guint i = 0; filters && i < g_list_model_get_n_items(filters); i++) {
    auto *filter = static_cast<GtkFileFilter *>(g_list_model_get_item(filters, i));
    const char *name = gtk_file_filter_get_name(filter);
    seen.filters.push_back(name ? name : "");
    g_object_unref(filter);
  }
  if (filters) g_object_unref(filters);
  if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
    char *name = gtk_file_chooser_get_current_name(chooser);
    seen.name = name ? name : "";
    g_free(name);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::lock_guard<std::mutex> hold(g_chooserLock);
  g_chooserSeen = seen;
  g_chooserShown = true;
}

void forget_chooser() {
  std::lock_guard<std::mutex> hold(g_chooserLock);
  g_chooserShown = false;
}

// What the chooser holds when the person accepts: 1 with the path, 0 to stay
// open. A folder picked or typed is entered, as GTK's own dialog does, not
// taken; a name typed into the name field is taken as typed (also in folders
// still to be made, which GTK's dialog would refuse): the model judges it.
struct FileRun {
  Run run;
  GtkFileChooser *chooser = nullptr;
};

bool enter_if_folder(GtkFileChooser *chooser, GFile *file) {
  if (g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) != G_FILE_TYPE_DIRECTORY) return false;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_file_chooser_set_current_folder(chooser, file, nullptr);
  if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_current_name(chooser, "");
  G_GNUC_END_IGNORE_DEPRECATIONS
  return true;
}

void accept_file(FileRun *f) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkFileChooser *chooser = f->chooser;
  const GtkFileChooserAction action = gtk_file_chooser_get_action(chooser);
  GFile *file = nullptr;
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    char *name = gtk_file_chooser_get_current_name(chooser);
    GFile *folder = gtk_file_chooser_get_current_folder(chooser);
    if (name && *name) file = name[0] == '/' || !folder ? g_file_new_for_path(name) : g_file_resolve_relative_path(folder, name);
    g_free(name);
    if (folder) g_object_unref(folder);
  } else {
    file = gtk_file_chooser_get_file(chooser);
    // A folder chooser with no row chosen takes the folder it shows.
    if (!file && action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) file = gtk_file_chooser_get_current_folder(chooser);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!file) return;
  const bool entered = action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER && enter_if_folder(chooser, file);
  char *path = entered ? nullptr : g_file_get_path(file);
  g_object_unref(file);
  if (!path) return;
  f->run.text = path;
  f->run.button = 1;
  f->run.done = true;
  g_free(path);
}

bool file_window(const PopupRecord &shown, PopupAnswer *answer) {
  bool directory = shown.kind == "directory";
  std::string folder = shown.message, spec;
  if (!directory) {
    size_t bar = shown.message.find('|');
    folder = shown.message.substr(0, bar);
    spec = bar == std::string::npos ? "" : shown.message.substr(bar + 1);
  }
  const ChooserKind kind = chooser_kind(shown);
  FileRun f;
  f.run.button = 0;
  GtkWindow *win = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(win, utf8(shown.title).c_str());
  gtk_window_set_modal(win, TRUE);
  gtk_window_set_default_size(win, 760, 520);
  if (GtkWindow *owner = owner_window()) gtk_window_set_transient_for(win, owner);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget *widget = gtk_file_chooser_widget_new(kind.action);
  f.chooser = GTK_FILE_CHOOSER(widget);
  gtk_file_chooser_set_create_folders(f.chooser, kind.newFolders ? TRUE : FALSE);
  if (!folder.empty()) {
    GFile *start = g_file_new_for_path(utf8(folder).c_str());
    gtk_file_chooser_set_current_folder(f.chooser, start, nullptr);
    g_object_unref(start);
  }
  if (!directory) add_filters(f.chooser, spec, shown.fileTypes, shown.restrictExtension);
  if (kind.action == GTK_FILE_CHOOSER_ACTION_SAVE && !spec.empty() && spec.find_first_of("*?") == std::string::npos)
    gtk_file_chooser_set_current_name(f.chooser, utf8(spec).c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_set_vexpand(widget, TRUE);
  GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_widget_set_margin_bottom(box, 8);
  gtk_box_append(GTK_BOX(box), widget);
  GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(row, GTK_ALIGN_END);
  gtk_widget_set_margin_end(row, 8);
  GtkWidget *cancel = gtk_button_new_with_mnemonic("_Cancel");
  GtkWidget *accept = gtk_button_new_with_mnemonic(("_" + utf8(kind.accept)).c_str());
  gtk_box_append(GTK_BOX(row), cancel);
  gtk_box_append(GTK_BOX(row), accept);
  gtk_box_append(GTK_BOX(box), row);
  gtk_window_set_child(win, box);
  // Whoever looks for the chooser and its buttons on the screen finds them
  // by these (the player's hands).
  g_object_set_data(G_OBJECT(win), "pq-file-chooser", widget);
  g_object_set_data(G_OBJECT(win), "pq-accept", accept);
  g_object_set_data(G_OBJECT(win), "pq-cancel", cancel);
  // Enter in the name or location field, or a file's row activated, presses
  // the accept button.
  gtk_window_set_default_widget(win, accept);
  g_signal_connect(accept, "clicked", G_CALLBACK(+[](GtkButton *, gpointer data) { accept_file(static_cast<FileRun *>(data)); }), &f);
  g_signal_connect(cancel, "clicked", G_CALLBACK(+[](GtkButton *, gpointer data) { static_cast<Run *>(data)->done = true; }), &f.run);
  cancel_by_close_and_escape(win, &f.run);
  gtk_window_present(win);
  note_chooser(f.chooser);
  wait_for(f.run, shown.title);
  forget_chooser();
  gtk_window_destroy(win);
  if (f.run.expired) return false;
  // The path as GTK gives it; what the call takes of it is the model's.
  answer->text = cp1252(f.run.text.c_str());
  answer->button = f.run.button;
  return true;
}

}  // namespace

bool run_popup(const PopupRecord &shown, PopupAnswer *answer) {
  if (shown.kind == "file" || shown.kind == "directory") return file_window(shown, answer);
  return message_window(shown, answer);
}

}  // namespace cvi::gtk

bool cvi_gtk_file_chooser_shown(CviGtkFileChooserShown *shown) {
  std::lock_guard<std::mutex> hold(cvi::gtk::g_chooserLock);
  if (!cvi::gtk::g_chooserShown) return false;
  *shown = cvi::gtk::g_chooserSeen;
  return true;
}

void cvi_gtk_set_popup_limit(double seconds, void (*onExpired)(const char *title)) {
  cvi::gtk::g_limit = seconds;
  cvi::gtk::g_onExpired = onExpired;
}
