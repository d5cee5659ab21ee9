#!/usr/bin/python3
"""Reads a running program as a screen reader does: through AT-SPI, with
the client library Orca uses (python3-pyatspi, run by the system's Python).

  atspi_reader.py tree APP
      Prints every object of the application named APP (all its windows),
      one line each, tab-separated:
        role, name, description, labelled-by (names joined by "|"),
        value, caret offset, text
      ("" where the object has none). A tab, a newline and a backslash in
      a text are written as \\t, \\n and \\\\.
  atspi_reader.py listen APP FILE
      Appends to FILE, one line per event of APP, what a screen reader gets
      from it, tab-separated: the event's type, its source's role and name,
      its text (the inserted text of text-changed:insert) and its first
      detail (for state-changed:showing 1 when the object shows, 0 when it
      goes). Events: text inserted,
      caret moved, an object showing (how notifications and alerts appear),
      a window activated. Writes "ready" once the program has been reached
      after the registration (so the program sends these events from then
      on), and runs until it is ended.

Exits 2 when no application APP is on the accessibility bus.
"""
import sys

import pyatspi

EVENTS = (
    "object:text-changed:insert",
    "object:text-caret-moved",
    "object:state-changed:showing",
    "window:activate",
)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    sys.stderr.write("atspi_reader: no application %r on the accessibility bus\n" % name)
    sys.exit(2)


def labels_of(obj):
    names = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return "|".join(names)


def value_of(obj):
    try:
        return "%g" % obj.queryValue().currentValue
    except NotImplementedError:
        return ""


def text_of(obj):
    try:
        text = obj.queryText()
    except NotImplementedError:
        return "", ""
    return str(text.caretOffset), text.getText(0, -1)


def line_of(obj):
    caret, text = text_of(obj)
    fields = (obj.getRoleName(), obj.name, obj.description, labels_of(obj), value_of(obj), caret,
              text)
    return "\t".join(escape(field) for field in fields)


def walk(obj, out):
    out.write(line_of(obj) + "\n")
    for child in obj:
        if child is not None:
            walk(child, out)


def listen(name, path):
    out = open(path, "a", buffering=1, encoding="utf-8")

    def on_event(event):
        try:
            if event.host_application.name != name:
                return
            data = event.any_data if isinstance(event.any_data, str) else ""
            out.write("\t".join(escape(field) for field in (
                event.type, event.source.getRoleName(), event.source.name, data,
                str(event.detail1))) + "\n")
        except Exception as error:  # the source may be gone: say so, go on
            out.write("error\t%s\t%s\n" % (event.type, escape(str(error))))

    for event_type in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, event_type)
    # The registry tells the program of the listener before it answers the
    # registration; a call to the program after that reaches it later.
    find_app(name).getChildCount()
    out.write("ready\n")
    pyatspi.Registry.start()


def main(argv):
    if len(argv) == 3 and argv[1] == "tree":
        walk(find_app(argv[2]), sys.stdout)
    elif len(argv) == 4 and argv[1] == "listen":
        listen(argv[2], argv[3])
    else:
        sys.stderr.write(__doc__)
        sys.exit(64)


if __name__ == "__main__":
    main(sys.argv)
