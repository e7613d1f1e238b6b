# Run by the job server in the namespace of a running job's shell script to end the job: asks
# the command thread to stop (a command that runs long looks at
# threading.current_thread().abortRequested and returns), waits a little for it and records
# whether it ended.
theKinetroveCommandThread.abortRequested = True
theKinetroveCommandThread.join(5.0)
theKinetroveCommandThread.jobAbortedGracefully = not theKinetroveCommandThread.is_alive()
