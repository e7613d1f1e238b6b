/*
 * Sets up and ends the server core: construction keeps references to the form's objects, binds the
 * machines' handlers and passes on the gains.
 */
#include "server/hubrion_server_core.h"

#include "server/main_form_streams_host.h"
#include "server/rovio_streams.h"
#include "server/server_sound_processing.h"

THubrionServerCore::THubrionServerCore(THubrionServerFace& face, const THubrionServerPorts& ports,
                                       THubrionServerState& state,
                                       TRovioConnectionMachines& machines,
                                       TServerSoundProcessing& soundProcessing)
    : face_(face),
      ports_(ports),
      state_(state),
      m_(machines),
      soundProcessing_(soundProcessing) {
  // Runs in the body because the binding works on the references set above.
  bindConnectionMachineHandlers();
  syncStreamsHost();
}

THubrionServerCore::~THubrionServerCore() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Ends the streams' threads while the core's members still exist.
  freeStreams();
}
