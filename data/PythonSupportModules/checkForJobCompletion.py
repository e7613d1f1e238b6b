# Run by the job server in the namespace of a running job's shell script: whether the job's
# command thread has finished (its kinetroveCommand returned or raised).
jobCompleted = theKinetroveCommandThread.jobCompleted
