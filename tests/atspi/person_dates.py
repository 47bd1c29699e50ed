#!/usr/bin/env python3
"""A screen reader's road through the person editor: adds a person with a birthday typed as
"15 марта 1990" and a wedding date typed as "25.6.2015", saves, and reads both back from the
people list and from the editor opened again. Run by tests/atspi/run.sh inside its own X and
D-Bus session; exits non-zero with the step that failed."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

ORLINDA = sys.argv[1]


def fail(step):
    print("FAILED:", step)
    sys.exit(1)


def wait_for(what, find, seconds=40):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
        except Exception:  # the tree changes under us while windows open
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail(what)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a and a.name == "Orlinda":
            return a
    return None


def find(root, role, name, showing=True):
    def match(node):
        if node is None or node.getRole() != role or node.name != name:
            return False
        return not showing or node.getState().contains(pyatspi.STATE_SHOWING)
    return pyatspi.findDescendant(root, match, breadth_first=True)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Toggle", "toggle", "SetFocus"):
            action.doAction(i)
            return
    action.doAction(0)


def type_into(node, text):
    node.queryComponent().grabFocus()
    editable = node.queryEditableText()
    editable.setTextContents("")
    editable.insertText(0, text, len(text))


def text_of(node):
    t = node.queryText()
    return t.getText(0, -1)


def dialog_named(name):
    return wait_for("the window " + name, lambda: find(app(), pyatspi.ROLE_DIALOG, name))


def main():
    data = tempfile.mkdtemp()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([ORLINDA, "--demo", "--data", data], env=env)
    try:
        root = wait_for("Orlinda on the accessibility bus", app)
        add = wait_for("the button Добавить", lambda: find(root, pyatspi.ROLE_PUSH_BUTTON, "Добавить"))
        press(add)
        editor = dialog_named("Информация о человеке")
        # On Linux a combo box is named by its value and labelled by its caption.
        for value, caption in (("Мужской", "Пол:"), ("Ты", "Обращение:"), ("Не указано", "Кем приходится:")):
            combo = find(editor, pyatspi.ROLE_COMBO_BOX, value)
            labels = [r.getTarget(k).name for r in combo.getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for k in range(r.getNTargets())]
            if caption not in labels:
                fail("the box " + value + " labelled by " + caption + " (it is by " + repr(labels) + ")")
        type_into(find(editor, pyatspi.ROLE_TEXT, "Имя:"), "Тест Датов")
        birthday = find(editor, pyatspi.ROLE_TEXT, "День рождения:")
        type_into(birthday, "15 марта 1990")
        find(editor, pyatspi.ROLE_CHECK_BOX, "Год неизвестен").queryComponent().grabFocus()
        wait_for("the birthday tidied to 15.03.1990", lambda: text_of(birthday) == "15.03.1990", 20)

        tabs = find(editor, pyatspi.ROLE_PAGE_TAB_LIST, "", showing=False) or pyatspi.findDescendant(
            editor, lambda n: n is not None and n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
        wedding_tab = pyatspi.findDescendant(
            tabs, lambda n: n is not None and n.getRole() == pyatspi.ROLE_PAGE_TAB and n.name == "Свадьба")
        press(wedding_tab)
        congratulate = wait_for("the wedding page", lambda: find(editor, pyatspi.ROLE_CHECK_BOX,
                                                                 "Поздравлять с годовщиной свадьбы"))
        press(congratulate)
        wedding = find(editor, pyatspi.ROLE_TEXT, "Дата свадьбы:")
        type_into(wedding, "25.6.2015")
        press(find(editor, pyatspi.ROLE_PUSH_BUTTON, "OK"))
        wait_for("the editor closed", lambda: find(app(), pyatspi.ROLE_DIALOG, "Информация о человеке") is None
                 and True or None, 20)

        # Read back: the people list shows the birthday, the editor both dates.
        cell = wait_for("the row of Тест Датов", lambda: find(app(), pyatspi.ROLE_TABLE_CELL, "Тест Датов", False))
        wait_for("the birthday in the list",
                 lambda: find(app(), pyatspi.ROLE_TABLE_CELL, "15.03.1990", False), 20)
        table = cell.parent
        # Children: the column headers, then the cells row by row.
        grid = table.queryTable()
        row = (cell.getIndexInParent() - grid.nColumns) // grid.nColumns
        grid.addRowSelection(row)
        press(wait_for("the button Редактировать",
                       lambda: find(app(), pyatspi.ROLE_PUSH_BUTTON, "Редактировать")
                       if find(app(), pyatspi.ROLE_PUSH_BUTTON, "Редактировать").getState().contains(
                           pyatspi.STATE_ENABLED) else None))
        editor = dialog_named("Информация о человеке")
        if text_of(find(editor, pyatspi.ROLE_TEXT, "День рождения:")) != "15.03.1990":
            fail("the birthday read back")
        if text_of(find(editor, pyatspi.ROLE_TEXT, "Дата свадьбы:", False)) != "25.06.2015":
            fail("the wedding date read back")
        print("OK: both dates typed, saved and read back")
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()


main()
