// SPDX-License-Identifier: GPL-3.0-or-later
/*
 * startup-probe: starts a program and measures, on the running X display,
 *
 *   start-up  from just before fork() to the MapNotify, on the root window,
 *             of the program's first top-level window: with a reparenting
 *             window manager that is the frame holding the program's window
 *             (the moment the window is on screen), without one the
 *             program's own window. A window is the program's when it, or a
 *             window inside the frame, carries _NET_WM_PID of the child.
 *             Override-redirect windows (menus, tooltips) do not count.
 *   memory    peak resident set size of the program (wait4()'s ru_maxrss)
 *             and its CPU time (user + system).
 *
 * Then it either closes the program the way a user closing the window would
 * (WM_DELETE_WINDOW, after --hold ms; killed if it has not ended within 5 s)
 * or, with --pick, types keys into the window and measures the hand-off: from
 * the press of the last key to both the program's window having gone (its
 * top-level window unmapped on the root window) and the stand-in drill.exe
 * having started (the time drill.exe writes to the --drill-stamp file); it
 * also takes the moment the program itself ended.
 *
 *   startup-probe [--hold MS] [--settle MS] [--timeout S] [--chdir DIR]
 *                 [--pick KEY]... [--drill-stamp FILE] -- PROGRAM [ARG]...
 *
 * KEY is a keysym name with optional modifiers: "Down", "alt+Down", "Return".
 * Every KEY but the last is typed --settle ms apart; the last is the timed one.
 *
 * Prints one line of key=value pairs:
 *   startup_ms peak_rss_kb cpu_ms width height exit [killed]
 *   (width and height: the program's window as first mapped)
 *   with --pick also: handoff_ms window_ms drill_ms ended_ms
 * Exits 0 when everything asked for was measured, 1 otherwise (with a line on
 * stderr saying what was missing).
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_KEYS 16

static Display *dpy;
static Window root;
static Atom atom_net_wm_pid, atom_wm_protocols, atom_wm_delete_window;
static pid_t child;
static int child_fd = -1; /* pidfd: readable once the child has ended */
static double child_gone_ms = -1;
static Window top_window = None; /* the program's window, or its frame, on the root window */
static double window_gone_ms = -1;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms)
{
    struct timespec ts = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

static void die(const char *what)
{
    fprintf(stderr, "startup-probe: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    exit(1);
}

static int ignore_x_errors(Display *d, XErrorEvent *e)
{
    /* Windows come and go while they are looked at; a BadWindow then only
     * means "not ours". */
    (void)d;
    (void)e;
    return 0;
}

static long window_pid(Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, atom_net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = (long)*(unsigned long *)data;
        XFree(data);
    }
    return pid;
}

/* The window at or below w (a frame is at most a few levels deep) that
 * belongs to the child, or None. */
static Window find_child_window(Window w, int depth)
{
    if (window_pid(w) == child)
        return w;
    if (depth == 0)
        return None;
    Window r, parent, *kids = NULL, found = None;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &r, &parent, &kids, &n))
        return None;
    for (unsigned int i = 0; i < n && found == None; i++)
        found = find_child_window(kids[i], depth - 1);
    if (kids)
        XFree(kids);
    return found;
}

/* Waits for X events or the child's end until deadline (ms); returns the
 * program's top-level window once one is mapped, else None. The time of the
 * map is stored in *mapped_at. Stops early if the child ends. */
static Window wait_for_map(double deadline, double *mapped_at)
{
    int xfd = ConnectionNumber(dpy);
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != MapNotify || ev.xmap.event != root || ev.xmap.override_redirect)
                continue;
            const double at = now_ms();
            const Window w = find_child_window(ev.xmap.window, 3);
            if (w != None) {
                *mapped_at = at;
                top_window = ev.xmap.window;
                return w;
            }
        }
        const double left = deadline - now_ms();
        if (left <= 0)
            return None;
        struct pollfd fds[2] = {{xfd, POLLIN, 0}, {child_fd, POLLIN, 0}};
        if (poll(fds, 2, (int)left + 1) < 0 && errno != EINTR)
            die("poll failed");
        if (fds[1].revents) {
            child_gone_ms = now_ms();
            return None;
        }
    }
}

/* Waits until the child has ended or the deadline passes; returns whether it
 * ended, and keeps the moment it did. */
static int wait_for_end(double deadline)
{
    if (child_gone_ms >= 0)
        return 1;
    for (;;) {
        const double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd fd = {child_fd, POLLIN, 0};
        const int r = poll(&fd, 1, (int)left + 1);
        if (r > 0) {
            child_gone_ms = now_ms();
            return 1;
        }
        if (r < 0 && errno != EINTR)
            die("poll failed");
    }
}

/* Waits until the program's top-level window has gone from the screen
 * (unmapped or destroyed) and the program has ended, or the deadline passes;
 * keeps both moments. Returns whether the program ended. */
static int wait_for_handoff(double deadline)
{
    const int xfd = ConnectionNumber(dpy);
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (window_gone_ms < 0
                && ((ev.type == UnmapNotify && ev.xunmap.event == root && ev.xunmap.window == top_window)
                    || (ev.type == DestroyNotify && ev.xdestroywindow.event == root
                        && ev.xdestroywindow.window == top_window)))
                window_gone_ms = now_ms();
        }
        if (window_gone_ms >= 0 && child_gone_ms >= 0)
            return 1;
        const double left = deadline - now_ms();
        if (left <= 0)
            return child_gone_ms >= 0;
        struct pollfd fds[2] = {{xfd, POLLIN, 0}, {child_fd, POLLIN, 0}};
        const int nfds = child_gone_ms >= 0 ? 1 : 2;
        if (poll(fds, nfds, (int)left + 1) < 0 && errno != EINTR)
            die("poll failed");
        if (nfds == 2 && fds[1].revents)
            child_gone_ms = now_ms();
    }
}

static void close_window(Window w)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom_wm_protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)atom_wm_delete_window;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

struct key {
    KeyCode modifiers[4];
    int modifier_count;
    KeyCode code;
};

static int parse_key(const char *keyName, struct key *key)
{
    char buf[128];
    snprintf(buf, sizeof buf, "%s", keyName);
    key->modifier_count = 0;
    char *save = NULL;
    char *part = strtok_r(buf, "+", &save);
    while (part) {
        char *next = strtok_r(NULL, "+", &save);
        const char *name = part;
        if (next) {
            if (!strcasecmp(part, "ctrl") || !strcasecmp(part, "control"))
                name = "Control_L";
            else if (!strcasecmp(part, "alt"))
                name = "Alt_L";
            else if (!strcasecmp(part, "shift"))
                name = "Shift_L";
            else if (!strcasecmp(part, "super"))
                name = "Super_L";
        }
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (!code)
            return 0;
        if (next) {
            if (key->modifier_count == 4)
                return 0;
            key->modifiers[key->modifier_count++] = code;
        } else {
            key->code = code;
        }
        part = next;
    }
    return key->code != 0;
}

/* Types the key; returns the moment just before its press went out. */
static double type_key(const struct key *key)
{
    for (int i = 0; i < key->modifier_count; i++)
        XTestFakeKeyEvent(dpy, key->modifiers[i], True, CurrentTime);
    XSync(dpy, False);
    const double at = now_ms();
    XTestFakeKeyEvent(dpy, key->code, True, CurrentTime);
    XFlush(dpy);
    XTestFakeKeyEvent(dpy, key->code, False, CurrentTime);
    for (int i = key->modifier_count - 1; i >= 0; i--)
        XTestFakeKeyEvent(dpy, key->modifiers[i], False, CurrentTime);
    XFlush(dpy);
    return at;
}

/* Waits (up to 2 s) for the window manager to give the window the keyboard
 * focus, and gives it itself otherwise. */
static void ensure_focus(Window w)
{
    const double deadline = now_ms() + 2000;
    while (now_ms() < deadline) {
        Window focus;
        int revert;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus == w)
            return;
        sleep_ms(10);
    }
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
}

/* The stand-in drill.exe writes its start as CLOCK_MONOTONIC nanoseconds. */
static double read_stamp(const char *path, double deadline)
{
    for (;;) {
        FILE *f = fopen(path, "r");
        if (f) {
            long long ns = -1;
            const int ok = fscanf(f, "%lld", &ns) == 1;
            fclose(f);
            if (ok && ns >= 0)
                return ns / 1e6;
        }
        if (now_ms() >= deadline)
            return -1;
        sleep_ms(1);
    }
}

static void usage(void)
{
    fprintf(stderr, "usage: startup-probe [--hold MS] [--settle MS] [--timeout S] [--chdir DIR]\n"
                    "                     [--pick KEY]... [--drill-stamp FILE] -- PROGRAM [ARG]...\n");
    exit(2);
}

int main(int argc, char **argv)
{
    double hold = 500, settle = 300, timeout = 30;
    const char *dir = NULL, *stamp = NULL;
    const char *keys[MAX_KEYS];
    int key_count = 0;
    int i = 1;
    for (; i < argc; i++) {
        if (!strcmp(argv[i], "--")) {
            i++;
            break;
        }
        if (i + 1 >= argc)
            usage();
        if (!strcmp(argv[i], "--hold"))
            hold = atof(argv[++i]);
        else if (!strcmp(argv[i], "--settle"))
            settle = atof(argv[++i]);
        else if (!strcmp(argv[i], "--timeout"))
            timeout = atof(argv[++i]);
        else if (!strcmp(argv[i], "--chdir"))
            dir = argv[++i];
        else if (!strcmp(argv[i], "--drill-stamp"))
            stamp = argv[++i];
        else if (!strcmp(argv[i], "--pick") && key_count < MAX_KEYS)
            keys[key_count++] = argv[++i];
        else
            usage();
    }
    if (i >= argc)
        usage();
    char **command = argv + i;
    if (key_count && !stamp)
        die("--pick needs --drill-stamp");

    dpy = XOpenDisplay(NULL);
    if (!dpy)
        die("cannot open the display");
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignore_x_errors);
    root = DefaultRootWindow(dpy);
    atom_net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    atom_wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    atom_wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    struct key parsed[MAX_KEYS];
    for (int k = 0; k < key_count; k++) {
        if (!parse_key(keys[k], &parsed[k])) {
            fprintf(stderr, "startup-probe: unknown key %s\n", keys[k]);
            return 2;
        }
    }
    if (key_count) {
        int event, error, major, minor;
        if (!XTestQueryExtension(dpy, &event, &error, &major, &minor))
            die("the X server has no XTEST extension");
    }
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    if (stamp)
        unlink(stamp);

    const double started = now_ms();
    child = fork();
    if (child < 0)
        die("fork failed");
    if (child == 0) {
        if (dir && chdir(dir) != 0) {
            perror("startup-probe: chdir");
            _exit(127);
        }
        execvp(command[0], command);
        perror("startup-probe: exec");
        _exit(127);
    }
    child_fd = (int)syscall(SYS_pidfd_open, child, 0);
    if (child_fd < 0)
        die("pidfd_open failed");

    double mapped_at = 0;
    const Window window = wait_for_map(started + timeout * 1e3, &mapped_at);
    if (window == None)
        die(child_gone_ms >= 0 ? "the program ended before showing a window"
                               : "no window of the program was mapped in time");

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, window, &attributes))
        attributes.width = attributes.height = 0;

    double key_at = -1;
    int killed = 0;
    if (key_count) {
        ensure_focus(window);
        for (int k = 0; k < key_count; k++) {
            sleep_ms(settle);
            key_at = type_key(&parsed[k]);
        }
        if (!wait_for_handoff(key_at + timeout * 1e3)) {
            kill(child, SIGKILL);
            killed = 1;
            wait_for_end(now_ms() + 5000);
        }
    } else {
        sleep_ms(hold);
        close_window(window);
        if (!wait_for_end(now_ms() + 5000)) {
            kill(child, SIGKILL);
            killed = 1;
            wait_for_end(now_ms() + 5000);
        }
    }

    int status = 0;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        die("wait4 failed");
    child = 0;
    const double cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3
                       + usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    printf("startup_ms=%.1f peak_rss_kb=%ld cpu_ms=%.0f width=%d height=%d exit=%d", mapped_at - started,
           usage.ru_maxrss, cpu, attributes.width, attributes.height, code);
    if (killed)
        printf(" killed=1");
    int ok = !killed;
    if (key_count) {
        const double drill_at = read_stamp(stamp, now_ms() + timeout * 1e3);
        const double ended = child_gone_ms - key_at;
        /* A window still there when the program ended went with it. */
        const double window = (window_gone_ms >= 0 ? window_gone_ms : child_gone_ms) - key_at;
        if (drill_at < 0) {
            printf(" window_ms=%.1f ended_ms=%.1f", window, ended);
            fprintf(stderr, "startup-probe: drill.exe did not start\n");
            ok = 0;
        } else {
            const double drill = drill_at - key_at;
            printf(" handoff_ms=%.1f window_ms=%.1f drill_ms=%.1f ended_ms=%.1f", drill > window ? drill : window,
                   window, drill, ended);
        }
    }
    printf("\n");
    if (killed)
        fprintf(stderr, "startup-probe: the program did not end and was killed\n");
    XCloseDisplay(dpy);
    return ok ? 0 : 1;
}
