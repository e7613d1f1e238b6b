# The shell script of a Python script job. The program that builds the job fills the labels
# of the job (module name, paths, reload flag, output variable names, the command call, the job
# ID and the two comment-block labels) with Python literals: texts and paths as escaped string
# literals, so that no value can end a string or change the program. The job server fills the
# two labels left, the inline code and the run-as-module flag, and then runs the script. It
# imports the command's module from the module path, calls its kinetroveCommand with the job's
# input values on the job's command thread, and makes the module's globals named by the job's
# output variables globals of this script, where the job server reads them.
import importlib
import sys
import threading

theJobID = [$PYTHON_JOB_ID$]
theModuleName = [$PYTHON_CUSTOM_COMMAND_MODULE_NAME$]
theModulePath = [$PYTHON_CUSTOM_COMMAND_MODULE_PATH$]
theSupportModulesPath = [$PYTHON_SUPPORT_MODULES_PATH$]
theReloadModule = [$PYTHON_DO_RELOAD_FLAG$]
theOutputVariableNames = list([$PYTHON_CUSTOM_COMMAND_GLOBALS_LIST$])

for thePath in (theModulePath, theSupportModulesPath):
    if thePath not in sys.path:
        sys.path.append(thePath)


# Runs the command; the job server looks at jobCompleted (checkForJobCompletion.py) and asks it
# to stop through abortRequested (abortThreadGracefully.py, which sets jobAbortedGracefully).
class KinetroveCommandThread(threading.Thread):

    def __init__(self, command):
        threading.Thread.__init__(self, name="KinetroveCommandThread " + theJobID)
        self.command = command
        self.jobCompleted = False
        self.jobAbortedGracefully = False
        self.abortRequested = False
        self.exception = None

    def run(self):
        try:
            self.command()
        except BaseException as error:
            self.exception = error
        finally:
            self.jobCompleted = True


[$PYTHON_RUN_INLINE_CODE_COMMENT_BLOCK$]
# Code the job server runs in place of a module.
[$PYTHON_INLINE_CODE$]
[$PYTHON_RUN_INLINE_CODE_COMMENT_BLOCK$]

[$PYTHON_RUN_AS_MODULE_COMMENT_BLOCK$]
if [$PYTHON_RUN_AS_MODULE_FLAG$]:
    theModule = importlib.import_module(theModuleName)
    if theReloadModule:
        theModule = importlib.reload(theModule)
    theKinetroveCommandThread = KinetroveCommandThread(
        lambda: theModule.[$PYTHON_KINETROVE_COMMAND_CALL$])
    theKinetroveCommandThread.start()
    theKinetroveCommandThread.join()
    if theKinetroveCommandThread.exception is not None:
        raise theKinetroveCommandThread.exception
    for theName in theOutputVariableNames:
        if hasattr(theModule, theName):
            globals()[theName] = getattr(theModule, theName)
[$PYTHON_RUN_AS_MODULE_COMMENT_BLOCK$]
