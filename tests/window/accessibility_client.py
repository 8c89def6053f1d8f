"""A client of the accessibility bus, as a screen reader is one: pyatspi in
Debian's /usr/bin/python3, in a process of its own (a process keeps the
first bus it finds), with the bus's environment.

usage: accessibility_client.py tree PID
       accessibility_client.py click PID LABEL...
       accessibility_client.py events PID

Each first waits until the application of process PID is on the bus with
its frame and the frame's children. tree writes the application as JSON:
its name, and each frame's name, role, states, extents and children (name,
role, states, extents on the screen and in the window, actions). click runs
the action "click" of each button named, one after the other, and writes
what each returned (false where the application had left), as JSON. events writes "ready" once it listens for the
keyboard focus's events, then one JSON object a line for each event: its
type, its source's name, detail1 and whether the source then has the
focused state. Status 0, or 1 with a message on standard error.
"""

import json
import sys
import time

import pyatspi

# Waits for what must come: a guard against a hang, long enough for a
# sanitizer build on a machine loaded many times over, never a measure.
READY_TIMEOUT = 60.0


def states(accessible):
    return sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())


def extents(accessible, coordinates):
    box = accessible.queryComponent().getExtents(coordinates)
    return [box.x, box.y, box.width, box.height]


def application(pid):
    deadline = time.monotonic() + READY_TIMEOUT
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0 \
                        and app.getChildAtIndex(0).childCount > 0:
                    return app
            except Exception:
                continue  # an application that left meanwhile
        time.sleep(0.02)
    sys.exit(f"accessibility_client: no application of process {pid} on the bus")


def describe(app):
    frames = []
    for frame in app:
        children = []
        for child in frame:
            action = child.queryAction()
            children.append({
                "name": child.name, "role": child.getRoleName(), "states": states(child),
                "screen": extents(child, pyatspi.DESKTOP_COORDS),
                "window": extents(child, pyatspi.WINDOW_COORDS),
                "actions": [action.getName(i) for i in range(action.nActions)],
            })
        frames.append({"name": frame.name, "role": frame.getRoleName(), "states": states(frame),
                       "screen": extents(frame, pyatspi.DESKTOP_COORDS), "children": children})
    return {"name": app.name, "frames": frames}


def click(app, labels):
    buttons = {child.name: child for child in app.getChildAtIndex(0)}
    done = []
    for label in labels:
        try:
            done.append(bool(buttons[label].queryAction().doAction(0)))
        except Exception:
            done.append(False)  # the application has left the bus
    return done


def events(app):
    def heard(event):
        source = event.source
        print(json.dumps({"type": event.type, "name": source.name, "detail1": event.detail1,
                          "focused": "focused" in states(source)}), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused", "focus:")
    # A call that the application answers: by then it has heard of the
    # listeners, which the registry announced before it answered.
    extents(app.getChildAtIndex(0), pyatspi.DESKTOP_COORDS)
    print("ready", flush=True)
    pyatspi.Registry.start()


def main():
    command, pid, *labels = sys.argv[1:]
    app = application(int(pid))
    if command == "tree":
        print(json.dumps(describe(app)))
    elif command == "click":
        print(json.dumps(click(app, labels)), flush=True)
    elif command == "events":
        events(app)
    else:
        sys.exit(f"accessibility_client: unknown command {command}")


if __name__ == "__main__":
    main()
