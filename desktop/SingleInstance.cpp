#include "desktop/SingleInstance.h"

#include <glib/gi18n-lib.h>

#include <utility>
#include <vector>

namespace {

// A GApplication that tells the running window the desktop's start-up id
// of a start it hands over, as GTK's own application class does; only
// that, not the whole environment.
struct StartupApplication {
  GApplication parent;
};
struct StartupApplicationClass {
  GApplicationClass parent_class;
};

G_DEFINE_TYPE(StartupApplication, startup_application, G_TYPE_APPLICATION)

void AddStartupId(GApplication* app, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(startup_application_parent_class)->add_platform_data(app, builder);
  const char* id = g_getenv("DESKTOP_STARTUP_ID");
  if (id && *id && g_utf8_validate(id, -1, nullptr))
    g_variant_builder_add(builder, "{sv}", "desktop-startup-id", g_variant_new_string(id));
}

void startup_application_class_init(StartupApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->add_platform_data = AddStartupId;
}

void startup_application_init(StartupApplication*) {}

}  // namespace

namespace desktop {

std::string ApplicationIdFor(const std::string& root) {
  if (root.empty()) return kApplicationId;
  // An element of a bus name holds letters, digits and "_" and does not
  // begin with a digit; a digest of the root is one, of fixed length.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, root.c_str(), root.size());
  const std::string id = std::string(kApplicationId) + ".Root_" + std::string(digest, 16);
  g_free(digest);
  return id;
}

SingleInstance::SingleInstance(std::string application_id) : id_(std::move(application_id)) {}

SingleInstance::~SingleInstance() {
  if (first_source_) g_source_remove(first_source_);
  if (app_) {
    // The answer to a later start's last call may still wait to be sent,
    // and that start waits for it.
    if (GDBusConnection* bus = Connection()) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_signal_handlers_disconnect_by_data(app_, this);
    g_object_unref(app_);
  }
}

SingleInstance::Role SingleInstance::Start(const CommandLine& first, Receiver receiver,
                                           int* exit_status) {
  *exit_status = 0;
  receiver_ = std::move(receiver);
  first_ = first;
  app_ = G_APPLICATION(g_object_new(startup_application_get_type(), "application-id", id_.c_str(),
                                    "flags", G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
  g_signal_connect(app_, "command-line", G_CALLBACK(OnCommandLine), this);
  g_signal_connect(app_, "activate", G_CALLBACK(OnActivate), this);
  // Without a session bus GIO registers the application as a lone
  // instance; an error here means a bus that would not have us, and the
  // window is still better than nothing.
  GError* error = nullptr;
  if (!g_application_register(app_, nullptr, &error)) {
    g_printerr(_("VantorGUI_Unix: cannot tell a running window about this start (%s); "
                 "opening a window of its own.\n"),
               error->message);
    g_error_free(error);
    g_signal_handlers_disconnect_by_data(app_, this);
    g_object_unref(app_);
    app_ = nullptr;
  } else if (g_application_get_is_remote(app_)) {
    const std::vector<std::string> args = HandOverArguments(first);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Sends the command line and waits for the running window's answer.
    *exit_status = g_application_run(app_, static_cast<int>(args.size()), argv.data());
    return Role::kHandedOver;
  }
  first_source_ = g_idle_add(DeliverFirst, this);
  return Role::kPrimary;
}

GDBusConnection* SingleInstance::Connection() const {
  // A start that handed over is no longer registered once it has.
  return app_ && g_application_get_is_registered(app_) ? g_application_get_dbus_connection(app_)
                                                       : nullptr;
}

gboolean SingleInstance::DeliverFirst(gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  instance->first_source_ = 0;
  instance->receiver_(instance->first_);
  return G_SOURCE_REMOVE;
}

void SingleInstance::FlushFirst() {
  // A later start's call comes at a higher priority than the idle that
  // brings the first command line; the window still hears them in order.
  if (!first_source_) return;
  g_source_remove(first_source_);
  DeliverFirst(this);
}

int SingleInstance::OnCommandLine(GApplication*, GApplicationCommandLine* command_line,
                                  gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  instance->FlushFirst();
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(command_line, &argc);
  const char* cwd = g_application_command_line_get_cwd(command_line);
  CommandLine line = ParseCommandLine(argc, argv, cwd ? cwd : "");
  g_strfreev(argv);
  if (GVariant* data = g_application_command_line_get_platform_data(command_line)) {
    const char* id = nullptr;
    if (g_variant_lookup(data, "desktop-startup-id", "&s", &id)) line.startup_id = id;
    g_variant_unref(data);
  }
  // Anyone on the session bus may call: a command line that asks for
  // help or is wrong gets its answer on the caller's terminal, and the
  // window hears nothing of it.
  if (line.exit) {
    if (!line.output.empty())
      g_application_command_line_print(command_line, "%s", line.output.c_str());
    if (!line.error.empty())
      g_application_command_line_printerr(command_line, "%s", line.error.c_str());
    return line.exit_status;
  }
  // Adding the file managers' entries is the caller's own business,
  // done before it hands anything over.
  line.add_file_manager_actions = false;
  instance->receiver_(line);
  return 0;
}

void SingleInstance::OnActivate(GApplication*, gpointer self) {
  auto* instance = static_cast<SingleInstance*>(self);
  instance->FlushFirst();
  instance->receiver_(CommandLine());
}

}  // namespace desktop
