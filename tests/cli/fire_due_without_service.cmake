# `bayline notifications fire-due` on a desktop without a notification service: it names what is
# due, takes it off the schedule, says once that there is no service, and exits 0.
#   cmake -DBAYLINE=path/to/bayline -DWORK=dir -P fire_due_without_service.cmake
set(ENV{DBUS_SESSION_BUS_ADDRESS} "unix:path=${WORK}/no-bus")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(TIMESTAMP now "%Y-%m-%d %H:%M:%S")
file(WRITE ${WORK}/local_notifications.json "{\"channels\":[{\"id\":\"default\"}],\"scheduled\":[
  {\"fireTime\":\"${now}\",\"title\":\"T1\",\"body\":\"B1\",\"intentData\":\"daily_03\",\"channel\":\"default\"},
  {\"fireTime\":\"${now}\",\"title\":\"T2\",\"body\":\"B2\",\"intentData\":\"daily_04\",\"channel\":\"default\"},
  {\"fireTime\":\"9999-01-01 18:30:00\",\"title\":\"T3\",\"body\":\"B3\",\"intentData\":\"later\",\"channel\":\"default\"}]}")
execute_process(COMMAND ${BAYLINE} notifications fire-due --data-dir ${WORK} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit ${rc}:\n${out}${err}")
endif()
if(NOT out MATCHES "due [^\n]* T1: B1  \\(daily_03\\)" OR NOT out MATCHES "daily_04")
  message(FATAL_ERROR "the due reminders are not named:\n${out}")
endif()
string(REGEX MATCHALL "no desktop notification service" told "${err}")
list(LENGTH told times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "told ${times} times that there is no service:\n${err}")
endif()
file(READ ${WORK}/local_notifications.json left)
if(left MATCHES "daily_0" OR NOT left MATCHES "later")
  message(FATAL_ERROR "the schedule after fire-due:\n${left}")
endif()
